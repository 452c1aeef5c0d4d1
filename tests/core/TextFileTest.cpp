#include "core/TextFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A replaced file is a new one renamed over the old: its inode changes.
ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// WhenChanged leaves a file alone that already holds the lines (start-up writes MCA.CFG back
// every time, nearly always unchanged, and each rewrite syncs the disk twice), and replaces it
// as always when anything differs.
TEST(TextFile, WriteWhenChangedLeavesAnIdenticalFileAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MCA.CFG"));
    const QStringList lines{QStringLiteral("Napětí"), QStringLiteral("800")};
    ASSERT_TRUE(TextFile::WriteLines(path, lines));
    const ino_t first = Inode(path);
    ASSERT_NE(first, 0u);

    EXPECT_TRUE(TextFile::WriteLines(path, lines, nullptr, TextFile::WriteMode::WhenChanged));
    EXPECT_EQ(Inode(path), first);

    const QStringList changed{QStringLiteral("Napětí"), QStringLiteral("750")};
    EXPECT_TRUE(TextFile::WriteLines(path, changed, nullptr, TextFile::WriteMode::WhenChanged));
    EXPECT_NE(Inode(path), first);
    const TextFile::ReadResult read = TextFile::ReadLines(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.lines, changed);

    // The ordinary write replaces the file even when nothing changed.
    const ino_t second = Inode(path);
    EXPECT_TRUE(TextFile::WriteLines(path, changed));
    EXPECT_NE(Inode(path), second);
}
