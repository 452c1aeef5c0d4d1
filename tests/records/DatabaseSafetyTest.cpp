// A stored result is never lost: the program's connections keep their locks through every step
// that touches a database file, so an outside reader (a backup script, the sqlite3 shell) never
// takes the program's write-ahead log away; a killed program loses nothing it reported as stored;
// files that cannot be used are named to the worker and left as they were.

#include "RecordsFixture.h"

#include "../helpers/CrashLoop.h"

#include "measurement/ResultStore.h"
#include "records/DatabaseFiles.h"
#include "records/KitTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

namespace {

// Every out-of-process role used below (read, program, kits, hold, hold-write, startup) is
// selected by the first argument to this one helper binary, whose path is fixed at build time.
const QString Helper = QStringLiteral(TAVORIN_DB_HELPER);

// The seconds of the time and Spod_1 both come from n, so rows from different calls can be told
// apart. The seconds are taken modulo 60, so n = 61 gives second 1 and Spod_1 61.
ResultRecord SampleResult(int n) {
    ResultRecord row;
    row.Datum_Mereni = QDateTime(QDate(2026, 3, 14), QTime(9, 30, n % 60));
    row.Uzivatel_M = QStringLiteral("Nováková");
    row.Nazev_Kitu = QStringLiteral(" Pertechnetát");
    row.Metoda = 1;
    row.Nuklid = QStringLiteral(" Tc-99m");
    row.Spod_1 = float(n);
    row.Horn_1 = 1000;
    return row;
}

// Runs the helper to its end; its output lines.
QStringList RunHelper(const QStringList& args, bool asNobody = false, int timeoutMs = 30000) {
    // The result of waitForFinished is ignored. On a timeout, whatever output has arrived is still
    // returned, and the QProcess destructor ends the child when this function returns. Only stdout
    // is read.
    QProcess process;
    // The modifier runs in the child between fork and exec. The group is dropped before the user,
    // because after setuid the child could no longer change its group. If either call fails, the
    // child exits with 97 and prints nothing, so the caller gets an empty list.
    if (asNobody)
        process.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(97);
        });
    process.start(Helper, args);
    process.waitForFinished(timeoutMs);
    // SkipEmptyParts drops empty lines, so a trailing newline adds no entry.
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QString Joined(const QStringList& lines) {
    return lines.join(QStringLiteral("\n"));
}

// What an outside reader sees: it opens the file, counts the results and closes it; being the
// last connection it knows of, it would checkpoint and delete the log if the program's locks
// were gone.
QString OutsideCount(const QString& path) {
    // The helper's last line is taken as the count. Empty output, as from a helper that could not
    // start, becomes "<nothing>", so a comparison fails with a readable value instead of reading
    // an empty list.
    const QStringList out = RunHelper({QStringLiteral("read"), path});
    return out.isEmpty() ? QStringLiteral("<nothing>") : out.last();
}

// The whole file is hashed so a test can show it is byte-for-byte unchanged. A file that cannot be
// opened yields an empty array.
QByteArray Hash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Builds on RecordsFixture, whose folder, services, dialogs and path() the tests use.
class DatabaseSafetyTest : public RecordsFixture {
protected:
    QString kitPath() const { return path(DatabaseFiles::KitFile); }
    QString resultsPath() const { return path(DatabaseFiles::ResultsFile); }

    // Every step of the program that touches a database file: start-up, the help command's
    // upgrade, a kit save, a result store and the two backups.
    void EveryDatabaseStep(Database& data1, Database& data2) {
        // The steps run in this order: StartUp opens both handles, the upgrade runs on them, then
        // one kit and one result are written. As a result, the two backups copy files that already
        // hold data.
        DatabaseFiles files(services);
        files.StartUp(data1, data2);
        // A failed ASSERT here returns from this helper only; the calling test carries on after
        // it.
        ASSERT_TRUE(data1.isOpen());
        ASSERT_TRUE(data2.isOpen());
        files.UpgradeDatabases(data1, data2);
        KitRecord kit;
        kit.Nazev_Kitu = QStringLiteral("MAA");
        QString error;
        ASSERT_TRUE(KitTable(data1).InsertNew(kit, &error)) << error.toStdString();
        ResultRecord first = SampleResult(1);
        ASSERT_TRUE(ResultStore(data2).Store(first, false, &error)) << error.toStdString();
        // Two "File copied!" messages are queued before the calls, one for each BackupFile.
        dialogs.expectMessage("File copied!").expectMessage("File copied!");
        ASSERT_TRUE(files.BackupFile(data1, path(DatabaseFiles::KitBackup)));
        ASSERT_TRUE(files.BackupFile(data2, path(DatabaseFiles::ResultsBackup)));
    }
};

TEST_F(DatabaseSafetyTest, AnOutsideReaderNeverTakesTheProgramsLogAway) {
    {
        // Both handles live in this block, so they are closed before the checks that follow it.
        Database data1, data2;
        EveryDatabaseStep(data1, data2);

        // The outside reader runs while the program's connections are still open. It must see the
        // one result stored by EveryDatabaseStep, and it must leave the log in place for the store
        // below.
        EXPECT_EQ(OutsideCount(resultsPath()), "1");
        // The sqlite3 shell does the same, where it is installed.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (!shell.isEmpty()) {
            QProcess sqlite3;
            sqlite3.start(shell, {resultsPath(), QStringLiteral("select count(*) from Result")});
            ASSERT_TRUE(sqlite3.waitForFinished(10000));
            EXPECT_EQ(sqlite3.readAllStandardOutput().trimmed(), "1");
        }

        ResultRecord second = SampleResult(2);
        QString error;
        ASSERT_TRUE(ResultStore(data2).Store(second, false, &error)) << error.toStdString();
        // The next result gets ID 2 right after the first, so the reader's visit changed nothing
        // the program depends on.
        EXPECT_EQ(second.ID, 2);
        // Closed as a crash would leave it: the log is not folded into the file.
        data1.keepLogOnClose();
        data2.keepLogOnClose();
    }
    // The -wal file must survive the close. The outside count of 2 then shows that the second row
    // is still reachable through that log.
    EXPECT_TRUE(QFile::exists(resultsPath() + "-wal"));
    EXPECT_EQ(OutsideCount(resultsPath()), "2");
}

TEST_F(DatabaseSafetyTest, AnOutsideReaderThenAKilledProgramLoseNothing) {
    QProcess program;
    program.start(Helper, {QStringLiteral("program"), folder.path()});
    ASSERT_TRUE(program.waitForStarted());
    // waitFor gathers stdout until the wanted line, with its newline, appears, or until 15 s pass
    // with no new output. It returns everything read, so the assertions can print it when they
    // fail.
    auto waitFor = [&program](const QByteArray& line) {
        QByteArray seen;
        while (!seen.contains(line + '\n') && program.waitForReadyRead(15000))
            seen += program.readAllStandardOutput();
        return seen;
    };
    const QByteArray startUp = waitFor("ready");
    ASSERT_TRUE(startUp.contains("ready")) << startUp.toStdString();
    EXPECT_FALSE(startUp.contains("failed")) << startUp.toStdString();
    // Once the program has reported ready, an outside reader run against its live files must count
    // one result.
    EXPECT_EQ(OutsideCount(resultsPath()), "1");

    program.write("store\n");
    const QByteArray stored = waitFor("stored 2");
    ASSERT_TRUE(stored.contains("stored 2")) << stored.toStdString();
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(5000));

    EXPECT_EQ(OutsideCount(resultsPath()), "2");
    Database data2;
    // Existing mode requires the file to be there already. integrity_check returns the single row
    // "ok" when the file and its log agree.
    ASSERT_TRUE(data2.open(resultsPath(), Database::OpenMode::Existing));
    QSqlQuery query(data2.handle());
    ASSERT_TRUE(query.exec("PRAGMA integrity_check") && query.next());
    EXPECT_EQ(query.value(0).toString(), "ok");
}

TEST_F(DatabaseSafetyTest, KilledAtRandomMomentsEveryReportedResultStays) {
    // The seed comes from the clock, so each run kills at different moments. The seed is shown in
    // the trace of any failure.
    const quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
    const CrashFigures f = RunCrashLoop(Helper, folder.path(), 50, seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " +
                 f.problems.join(QStringLiteral("; ")).toStdString());
    // Exactly 50 kills are required, so a loop that stopped early fails. At least one reported
    // store is required too, otherwise lost == 0 would prove nothing.
    EXPECT_EQ(f.kills, 50);
    EXPECT_GT(f.reported, 0);
    EXPECT_EQ(f.lost, 0);
    EXPECT_EQ(f.duplicateIds, 0);
    EXPECT_EQ(f.integrityFailures, 0);
    EXPECT_EQ(f.openFailures, 0);
    EXPECT_TRUE(f.problems.isEmpty());
}

TEST_F(DatabaseSafetyTest, TwoProgramsAddingKitsAtOnceNeverShareANumber) {
    {
        Database data1, data2;
        // The kit and results files are created once, before the writers start, so both helpers
        // begin from the same fresh kit file.
        DatabaseFiles(services).StartUp(data1, data2);
    }
    const int perWriter = 150;
    QProcess first, second;
    // Both writers are started before either is waited for, so their inserts overlap.
    for (QProcess* p : {&first, &second})
        p->start(Helper, {QStringLiteral("kits"), folder.path(), QString::number(perWriter)});
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->readAllStandardOutput().trimmed(), "done");
    }
    Database data1;
    ASSERT_TRUE(data1.open(kitPath(), Database::OpenMode::Existing));
    QSqlQuery query(data1.handle());
    // With perWriter 150, the query must return count 300, 300 distinct IDs, min 1 and max 300.
    // Together these mean the IDs run 1..300 with no duplicate and no gap.
    ASSERT_TRUE(query.exec("SELECT count(*), count(DISTINCT ID), min(ID), max(ID) FROM Kit") &&
                query.next());
    EXPECT_EQ(query.value(0).toInt(), 2 * perWriter);
    EXPECT_EQ(query.value(1).toInt(), 2 * perWriter);
    EXPECT_EQ(query.value(2).toInt(), 1);
    EXPECT_EQ(query.value(3).toInt(), 2 * perWriter);
}

TEST_F(DatabaseSafetyTest, ADamagedOrForeignFileIsNamedAndLeftAsItWas) {
    // A results database with rows, then cut short or replaced.
    QByteArray whole;
    {
        // The table is built directly rather than through StartUp. It gets 2000 rows, each holding
        // the 120 hex characters of 60 random bytes, so the file spans many pages and every cut
        // below falls inside real data.
        Database data2;
        ASSERT_TRUE(data2.open(resultsPath(), Database::OpenMode::Create));
        ASSERT_TRUE(data2.exec("CREATE TABLE Result (ID INTEGER, Nazev_Kitu TEXT)"));
        ASSERT_TRUE(data2.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 2000) INSERT INTO Result SELECT i, hex(randomblob(60)) "
                               "FROM n"));
    }
    whole = ReadAll(resultsPath());
    // The file must be large enough that the half-length cut differs from the 4096-byte cut.
    ASSERT_GT(whole.size(), 40000);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"cut after its first page", whole.left(4096), "je poškozena"},
        {"cut in its header", whole.left(60), "je poškozena"},
        {"cut in the middle", whole.left(whole.size() / 2), "je poškozena"},
        {"an Access file",
         QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048 - 20, '\x5a'),
         "není databáze"},
        {"a text file", QByteArray("ID;Nazev\r\n1;MAA\r\n"), "není databáze"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so no backup, log or kit file carries over from
        // the previous case.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        WriteAll(resultsPath(), c.bytes);
        // The message must name the results file with native separators.
        dialogs.expectMessage(QDir::toNativeSeparators(resultsPath()));

        Database data1, data2;
        DatabaseFiles files(services);
        files.StartUp(data1, data2);
        files.UpgradeDatabases(data1, data2);

        ASSERT_FALSE(dialogs.seen.empty());
        EXPECT_EQ(dialogs.seen.back().icon, MessageIcon::Critical);
        EXPECT_TRUE(dialogs.seen.back().text.contains(QString::fromUtf8(c.says)))
            << dialogs.seen.back().text.toStdString();
        EXPECT_TRUE(dialogs.seen.back().text.contains(QStringLiteral("ze zálohy")));
        // For every case, the results database stays closed, the damaged bytes stay exactly as
        // written, and neither a backup nor a -wal file is made from them.
        EXPECT_FALSE(data2.isOpen());
        EXPECT_TRUE(data1.isOpen()); // the kit register still works
        EXPECT_EQ(ReadAll(resultsPath()), c.bytes);
        EXPECT_FALSE(QFile::exists(path(DatabaseFiles::ResultsBackup)));
        EXPECT_FALSE(QFile::exists(resultsPath() + "-wal"));
    }
}

TEST_F(DatabaseSafetyTest, AFileLockedByAnotherProgramIsWaitedForThenNamedNeverReplaced) {
    {
        Database data1, data2;
        DatabaseFiles(services).StartUp(data1, data2);
        ResultRecord row = SampleResult(1);
        ASSERT_TRUE(ResultStore(data2).Store(row, false, nullptr));
    }
    // This hash is the baseline the file must still match after the holder lets go.
    const QByteArray before = Hash(resultsPath());
    QProcess holder;
    // The holder keeps the results file locked for 8000 ms. StartUp waits, then names the file in
    // a message instead of opening or replacing it.
    holder.start(Helper, {QStringLiteral("hold"), resultsPath(), QStringLiteral("8000")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");
    dialogs.expectMessage(QStringLiteral("používá jiný program"));

    Database data1, data2;
    DatabaseFiles(services).StartUp(data1, data2);

    EXPECT_TRUE(dialogs.seen.back().text.contains(QDir::toNativeSeparators(resultsPath())));
    EXPECT_FALSE(data2.isOpen());
    EXPECT_TRUE(data1.isOpen());
    EXPECT_FALSE(QFile::exists(path(DatabaseFiles::ResultsBackup)));
    // The test waits for the holder to exit before hashing, so the file is compared at rest.
    holder.waitForFinished(15000);
    EXPECT_EQ(Hash(resultsPath()), before);
}

TEST_F(DatabaseSafetyTest, AReadOnlyDatabaseIsShownAndNothingIsStored) {
    // Root writes whatever the permissions say, so the program runs as nobody there.
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        QFile::Permissions folder;
        QFile::Permissions file;
    } cases[] = {
        {"read-only file", QFile::Permissions(0x7777), QFile::Permissions(0x4444)},
        {"read-only folder", QFile::Permissions(0x5555), QFile::Permissions(0x6644)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // Each case gets its own temporary folder and a Services over the shared fixture state, so
        // the permission changes never touch the fixture's folder.
        Services here{state, clock, dialogs, status, dir.path()};
        {
            Database data1, data2;
            DatabaseFiles(here).StartUp(data1, data2);
            for (int n = 1; n <= 3; ++n) {
                ResultRecord row = SampleResult(n);
                ASSERT_TRUE(ResultStore(data2).Store(row, false, nullptr));
            }
        }
        const QString results = here.path(DatabaseFiles::ResultsFile);
        const QString kits = here.path(DatabaseFiles::KitFile);
        const QByteArray before = Hash(results);
        for (const QString& file : {results, kits})
            QFile::setPermissions(file, c.file);
        QFile::setPermissions(dir.path(), c.folder);

        // Start-up runs in a helper process so that it can drop its ids when the test runs as
        // root. The helper's lines report each database's open state and row count, the messages
        // shown, and the result of a store attempt.
        const QStringList out = RunHelper({QStringLiteral("startup"), dir.path()}, root);
        const QString all = Joined(out);
        EXPECT_TRUE(out.contains(QStringLiteral("results open=1 readonly=1 rows=3")))
            << all.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("kit open=1 readonly=1 rows=0")))
            << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("message: Do databáze ") +
                                 QDir::toNativeSeparators(results) +
                                 QStringLiteral(" nelze zapisovat")))
            << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("store failed: Results.mdb je jen pro čtení")))
            << all.toStdString();
        // Owner and user access is restored (0x7700 on the folder, 0x6600 on the file) before
        // hashing and reopening, and so the temporary folder can be removed afterwards.
        QFile::setPermissions(dir.path(), QFile::Permissions(0x7700));
        QFile::setPermissions(results, QFile::Permissions(0x6600));
        EXPECT_EQ(Hash(results), before);
        // Never switched, never written: still the file it was.
        Database check;
        ASSERT_TRUE(check.open(results, Database::OpenMode::Existing));
        QSqlQuery query(check.handle());
        ASSERT_TRUE(query.exec("SELECT count(*) FROM Result") && query.next());
        EXPECT_EQ(query.value(0).toInt(), 3);
    }
}

TEST_F(DatabaseSafetyTest, AFolderNameWithUriCharactersNamesTheSameFile) {
    // The folder name contains '#', '?', '%20' and a non-ASCII letter, all of which would change
    // the meaning of a SQLite file: URI if passed unescaped.
    const QString odd = path(QStringLiteral("Výsledky #1 ?%20 a"));
    ASSERT_TRUE(QDir().mkpath(odd));
    {
        Database db;
        QString error;
        ASSERT_TRUE(db.open(odd + "/Results.mdb", Database::OpenMode::Create, &error))
            << error.toStdString();
        ASSERT_TRUE(db.exec("CREATE TABLE Result (ID INTEGER)"));
        ASSERT_TRUE(db.exec("INSERT INTO Result VALUES (1)"));
    }
    // Results.mdb is the only file in the folder. No file under an altered name was made, and no
    // -wal remains after the handle closed.
    EXPECT_EQ(QDir(odd).entryList(QDir::Files), QStringList{"Results.mdb"});
    EXPECT_EQ(OutsideCount(odd + "/Results.mdb"), "1");
    Database missing;
    // Existing mode must refuse a missing file and report Missing, without creating an empty
    // kit.mdb.
    EXPECT_FALSE(missing.open(odd + "/kit.mdb", Database::OpenMode::Existing));
    EXPECT_EQ(missing.openProblem(), Database::Problem::Missing);
    EXPECT_FALSE(QFile::exists(odd + "/kit.mdb"));
}

TEST_F(DatabaseSafetyTest, AStoreWhileAnotherProgramWritesWaitsThenSaysSoAndARetryStoresOnce) {
    Database data1, data2;
    DatabaseFiles(services).StartUp(data1, data2);
    ASSERT_TRUE(data2.isOpen());
    QProcess holder;
    // hold-write keeps a write lock on the results file for 7000 ms. The store below has to wait
    // on it and then give up.
    holder.start(Helper, {QStringLiteral("hold-write"), resultsPath(), QStringLiteral("7000")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");

    ResultRecord row = SampleResult(1);
    QString error;
    EXPECT_FALSE(ResultStore(data2).Store(row, false, &error));
    EXPECT_EQ(error, QStringLiteral("Results.mdb používá jiný program: zavřete jej."));

    ASSERT_TRUE(holder.waitForFinished(15000));
    // The retry passes true. The row ends with ID 1 and the outside count is 1, so the failed
    // first attempt left no row behind.
    ASSERT_TRUE(ResultStore(data2).Store(row, true, &error)) << error.toStdString();
    EXPECT_EQ(row.ID, 1);
    EXPECT_EQ(OutsideCount(resultsPath()), "1");
}

TEST_F(DatabaseSafetyTest, ASecondDatabaseOnAnOpenFileIsRefused) {
    Database data1, data2;
    DatabaseFiles(services).StartUp(data1, data2);
    ASSERT_TRUE(data2.isOpen());
    Database second;
    QString error;
    // By another spelling of the same file too.
    EXPECT_FALSE(second.open(folder.path() + "/./" + DatabaseFiles::ResultsFile,
                             Database::OpenMode::Existing, &error));
    // The refusal must say the file is already open, even though it was reached by another
    // spelling of the path.
    EXPECT_TRUE(error.contains(QStringLiteral("již otevřen"))) << error.toStdString();
    // After the first handle closes, the same file opens, so the refusal came from the open handle
    // and not from the file itself.
    data2.close();
    EXPECT_TRUE(second.open(resultsPath(), Database::OpenMode::Existing, &error))
        << error.toStdString();
}
