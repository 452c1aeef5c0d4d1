#include "core/TextFile.h"

#include <QDir>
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

// A data file is read only when it is a regular file, and the read never waits: a FIFO, a device
// or a folder in its place is refused at once, as is a file far larger than any data file.
TEST(TextFile, OnlyRegularFilesOfAReasonableSizeAreRead) {
    QTemporaryDir dir;
    auto path = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    {
        QFile file(path("sound"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a\r\nb\r\n");
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("device")));
    ASSERT_TRUE(QFile::link(path("sound"), path("link")));
    {
        QFile huge(path("huge"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(TextFile::MaxSize + 1)); // sparse
    }
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"sound", ""},
        {"link", ""},
        {"fifo", "není to obyčejný soubor"},
        {"folder", "není to obyčejný soubor"},
        {"device", "není to obyčejný soubor"},
        {"huge", "soubor je příliš velký"},
        {"missing", "soubor nebo složka neexistuje"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFile::ReadResult read = TextFile::ReadLines(path(c.name));
        EXPECT_EQ(read.ok, !*c.error);
        EXPECT_EQ(read.error, QString::fromUtf8(c.error));
        if (read.ok) {
            EXPECT_EQ(read.lines, QStringList({"a", "b"}));
        }
    }
}
