#include "core/AtomicFile.h"

#include "FileSizeLimit.h"
#include "NamespaceScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNothingBeside) {
    QTemporaryDir dir;
    const QString path = dir.filePath("MCA.CFG");
    WriteAll(path, QByteArray(5000, 'o'));
    QString error;
    ASSERT_TRUE(AtomicFile::Write(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(Entries(dir.path()), QStringList{"MCA.CFG"});

    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_TRUE(file.write("a") && file.write("b"));
    file.cancel();
    EXPECT_EQ(ReadAll(path), "new");
}

// A write that fails keeps the old file, whether the failure shows in write() (more than the
// buffer) or only in the flush (as on this Qt, where commit() alone would report success over an
// empty file).
TEST(AtomicFile, AFailedWriteOrFlushKeepsTheOldFileAndSaysSo) {
    const struct {
        const char* what;
        qsizetype size;
    } cases[] = {{"fits the buffer, fails in the flush", 4000}, {"fails in the write", 200000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("uzivatel.pin");
        WriteAll(path, "old content\n");
        QString error;
        bool written = true;
        {
            FileSizeLimit full(1024);
            written = AtomicFile::Write(path, QByteArray(c.size, 'n'), &error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadAll(path), "old content\n");
        EXPECT_EQ(Entries(dir.path()), QStringList{"uzivatel.pin"});
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Původní obsah souboru zůstal beze změny")));
    }
}

// The new content is forced to the disk before it takes the old file's name, and the folder
// after the rename; a sync that fails (injected: EIO) fails the write and keeps the old file.
TEST(AtomicFile, TheNewFileIsSyncedBeforeTheRenameAndAFailedSyncKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("MCA.CFG");
    WriteAll(path, "old content");
    auto nameOf = [](int fd) {
        return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    };

    std::vector<std::pair<QString, QByteArray>> synced; // what was synced, and the target then
    AtomicFile file(path, [&](int fd) {
        synced.emplace_back(nameOf(fd), ReadAll(path));
        return ::fsync(fd);
    });
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new content"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(ReadAll(path), "new content");
    ASSERT_EQ(synced.size(), 2u);
    // The new file, in the folder but not yet under the file's name (an unnamed file on Linux).
    EXPECT_TRUE(synced[0].first.startsWith(dir.path() + u'/')) << synced[0].first.toStdString();
    EXPECT_NE(synced[0].first, path);
    EXPECT_EQ(synced[0].second, "old content") << "synced before the rename";
    EXPECT_EQ(synced[1].first, QFileInfo(dir.path()).canonicalFilePath()) << "then the folder";
    EXPECT_EQ(synced[1].second, "new content");

    AtomicFile failing(path, [](int) {
        errno = EIO;
        return -1;
    });
    ASSERT_TRUE(failing.open());
    ASSERT_TRUE(failing.write("lost content"));
    EXPECT_FALSE(failing.commit());
    EXPECT_EQ(failing.reason(), QStringLiteral("chyba čtení nebo zápisu na zařízení"));
    EXPECT_TRUE(failing.errorString().contains(QStringLiteral("se nepodařilo uložit")));
    EXPECT_EQ(ReadAll(path), "new content");
    EXPECT_EQ(Entries(dir.path()), QStringList{"MCA.CFG"});
}

TEST(AtomicFile, AFolderThatCannotBeWrittenIsReported) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(AtomicFile::Write(dir.filePath("none/MCA.CFG"), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("se nepodařilo uložit"))) << error.toStdString();
}

// A real full file system: a small tmpfs in a mount namespace of its own, filled up, then the
// program writes MCA.CFG and uzivatel.pin on it.
TEST(AtomicFile, OnAFullFileSystemMcaCfgThePinFileAndTheResultsKeepTheirContent) {
    QTemporaryDir dir;
    const char* script = R"sh(
        mount -t tmpfs -o size=512k tmpfs "$1" 2>/dev/null || exit 77
        printf 'old config' > "$1/MCA.CFG"
        printf '%s\n' 'Tm92w6Fr $argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g' > "$1/uzivatel.pin"
        "$2" startup "$1" > /dev/null
        dd if=/dev/zero of="$1/fill" bs=4096 2>/dev/null
        "$2" write-config "$1"; echo "config rc=$?"
        "$2" set-pin "$1"; echo "pin rc=$?"
        echo "MCA.CFG=$(cat "$1/MCA.CFG")"
        echo "uzivatel.pin=$(cat "$1/uzivatel.pin")"
        echo "files=$(ls -A "$1" | grep -v mdb | tr '\n' ' ')"
        "$2" startup "$1" | grep Results.mdb
        rm "$1/fill"
        "$2" full-store "$1"
        rm "$1/fill"
        echo "results=$("$2" read "$1/Results.mdb")"
    )sh";
    const NamespaceScript run = NamespaceScript::Run(script, dir.path());
    if (!run.ran)
        GTEST_SKIP() << run.skipReason.toStdString();
    const QString& out = run.out;
    SCOPED_TRACE(out.toStdString());
    EXPECT_TRUE(out.contains(QStringLiteral("MCA.CFG=old config\n")));
    // A sound PIN file (Novák's line): a damaged one would be refused before any write.
    EXPECT_TRUE(out.contains(QStringLiteral("uzivatel.pin=Tm92w6Fr $argon2id$v=19$m=8,t=1,p=1$"
                                            "c2FsdHNhbHRzYWx0c2FsdA$"
                                            "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("config rc=1")));
    EXPECT_TRUE(out.contains(QStringLiteral("pin rc=1")));
    EXPECT_TRUE(out.contains(QStringLiteral("message: Nastala chyba při čtení souboru MCA.CFG.")));
    EXPECT_TRUE(out.contains(QStringLiteral("na disku není volné místo")));
    EXPECT_TRUE(out.contains(QStringLiteral("not written: Soubor ")));
    EXPECT_TRUE(out.contains(QStringLiteral("files=MCA.CFG fill uzivatel.pin \n")));
    // The results database on the same full disk: the store is refused in so many words, and at
    // the next start the file is named with what to do; the result stored before stays.
    EXPECT_TRUE(
        out.contains(QStringLiteral("store failed: Disk je plný (Results.mdb): uvolněte místo.")));
    EXPECT_TRUE(out.contains(QStringLiteral("message: Na disku není místo pro databázi ") +
                             dir.path() + QStringLiteral("/Results.mdb.")));
    EXPECT_TRUE(out.contains(QStringLiteral("results=1\n")));
}
