/*
 * Runs the export tool as a separate process against the fixture's results file and checks its
 * exit status, its standard output and the files it writes. RunTool starts the program with the
 * given arguments, waits up to a minute and gathers standard output, standard error and the exit
 * code into a Run. Digest hashes a file with SHA-256, so a test can show that the database and its
 * -wal file keep every byte. Rows come from the fixture's Store, and the fixture's own connection
 * stays open while the tool reads.
 */
#include "../archive/ArchiveFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// The path is fixed when the tests are built, from the program directory the build passes in as a
// string literal.
const QString Tool = QStringLiteral(TAVORIN_PROGRAM_DIR "/tavorin-export");

class ExportToolTest : public ArchiveFixture {
protected:
    // Standard output is kept as raw bytes so the file paths and the CSV can be compared byte for
    // byte. Standard error is decoded only to be shown when an assert fails.
    struct Run {
        QByteArray out;
        QString err;
        int status = -1;
    };
    static Run RunTool(const QStringList& arguments) {
        QProcess tool;
        tool.start(Tool, arguments);
        // A run that does not end within 60 s fails the test but still returns, so the asserts
        // that follow report on whatever was read.
        EXPECT_TRUE(tool.waitForFinished(60000));
        return {tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError()),
                tool.exitCode()};
    }
    static QByteArray Digest(const QString& path) {
        return QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256);
    }
};

} // namespace

// A nightly job while the program runs: the tool reads the rows committed on the program's open
// connection (still in its log), filters by dates and kits, and changes nothing of the file.
TEST_F(ExportToolTest, ANightlyJobReadsTheRunningProgramsResultsAndChangesNothing) {
    // Four rows on three days: only IDs 2 and 3 fall on 13 March, with ID 1 before and ID 4 after
    // to test both date bounds. ID 2 matches the kit "čistý" only by part of its name.
    Store(1, QStringLiteral("2026-03-12 10:00:00"), QStringLiteral(" MAA"));
    Store(2, QStringLiteral("2026-03-13 10:00:00"), QStringLiteral(" Tetrofosmin čistý"));
    Store(3, QStringLiteral("2026-03-13 11:00:00"), QStringLiteral(" MAA"));
    Store(4, QStringLiteral("2026-03-14 10:00:00"), QStringLiteral(" MAA"));
    const QString db = path(QStringLiteral("Results.mdb"));
    const QByteArray before = Digest(db);
    // The -wal file is hashed too, because the fixture's committed rows may still sit only there,
    // and any write or checkpoint by the reader would change it.
    const QByteArray walBefore = Digest(db + QStringLiteral("-wal"));

    const Run run =
        RunTool({QStringLiteral("--from"), QStringLiteral("2026-03-13"), QStringLiteral("--to"),
                 QStringLiteral("2026-03-13"), QStringLiteral("--kit"), QStringLiteral("MAA"),
                 QStringLiteral("--kit"), QStringLiteral("čistý"), QStringLiteral("--name"),
                 QStringLiteral("noc"), folder.path()});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString csvPath = path(QStringLiteral("EXPORT/noc.csv"));
    // The tool prints the CSV path and then the JSON path, one per line. Because of --name noc,
    // both files are named noc and placed in EXPORT under the given folder.
    EXPECT_EQ(run.out,
              (csvPath + u'\n' + path(QStringLiteral("EXPORT/noc.json")) + u'\n').toUtf8());
    const QJsonArray results =
        QJsonDocument::fromJson(ReadAll(path(QStringLiteral("EXPORT/noc.json"))))
            .object()[QStringLiteral("vysledky")]
            .toArray();
    // Of the four rows, only IDs 2 and 3 are inside 13 March and match one of the two kits, and
    // they come in that order.
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].toObject()[QStringLiteral("ulozeno")].toObject()[QStringLiteral("ID")], 2);
    EXPECT_EQ(results[1].toObject()[QStringLiteral("ulozeno")].toObject()[QStringLiteral("ID")], 3);
    // The CSV starts with the UTF-8 byte order mark, then its first header, ID, and the ';'
    // separator.
    EXPECT_TRUE(ReadAll(csvPath).startsWith("\xEF\xBB\xBFID;"));

    // Equal hashes show that the export read both files and wrote to neither.
    EXPECT_EQ(Digest(db), before);
    EXPECT_EQ(Digest(db + QStringLiteral("-wal")), walBefore);
    // The program's connection still writes.
    Store(5, QStringLiteral("2026-03-14 11:00:00"));
    // A fifth row commits, so the export left nothing that blocks the fixture's connection.
    EXPECT_EQ(StoredCount(), 5);

    // Everything, to the standard output.
    const Run all = RunTool({QStringLiteral("--stdout"), QStringLiteral("csv"), db});
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    // Six CR LF line ends: the header plus all five rows, since there is no date or kit filter.
    EXPECT_EQ(QString::fromUtf8(all.out).count(QStringLiteral("\r\n")), 6);
}

TEST_F(ExportToolTest, WrongArgumentsOrNoDatabaseGiveExitStatusTwo) {
    // A date written as d.M.yyyy is refused; --from takes yyyy-MM-dd, as in the first test.
    EXPECT_EQ(RunTool({QStringLiteral("--from"), QStringLiteral("13.3.2026")}).status, 2);
    // The format after --stdout must be one the tool knows, and xml is not.
    EXPECT_EQ(RunTool({QStringLiteral("--stdout"), QStringLiteral("xml")}).status, 2);
    // A missing database is a usage error too: status 2 and the message checked below.
    const Run missing = RunTool({path(QStringLiteral("nic/Results.mdb"))});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("soubor neexistuje")));
    // The tool creates no folder when it is given a database that is absent.
    EXPECT_FALSE(QDir(path(QStringLiteral("nic"))).exists());
}
