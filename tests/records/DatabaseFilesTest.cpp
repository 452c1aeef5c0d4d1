/*
 * Tests of how start-up prepares the kit and results register files. The cases cover creating
 * them, adding later columns to older files, the journal and sync settings, and the indexes of the
 * results list. They also cover leaving foreign files untouched, backing up a database that lacks
 * its table, reporting failed steps, and copying a backup. Results are read through the Scalar
 * helper and through the fixture's records of status-line messages and dialogs. Those records are
 * checked to be empty where start-up must stay silent.
 */
#include "RecordsFixture.h"

#include "records/DatabaseFiles.h"

#include <QDir>
#include <QSqlRecord>

namespace {

// These are the full column lists in the order start-up must produce. Older files compare equal to
// them only once the missing columns are appended at the end.
const QStringList KitColumns = {"ID",      "Nazev_Kitu", "Metoda", "Nuklid",
                                "Cistota", "Necistota",  "Par_1",  "Par_2"};
const QStringList ResultColumns = {"ID",      "Datum_Mereni", "Uzivatel_M", "Nazev_Kitu", "Metoda",
                                   "Nuklid",  "Spod_1",       "Spod_2",     "Horn_1",     "Horn_2",
                                   "Cistota", "Necistota",    "Pozadi",     "Par_1",      "Par_2",
                                   "Spod_3",  "Horn_3"};

// This returns the first column of the first row as text. A failed statement or an empty result
// gives "<error>", so the comparison fails visibly instead of crashing.
QString Scalar(Database& db, const QString& statement) {
    QSqlQuery query(db.handle());
    if (!query.exec(statement) || !query.next())
        return QStringLiteral("<error>");
    return query.value(0).toString();
}

} // namespace

class DatabaseFilesTest : public RecordsFixture {
protected:
    QString kitPath() const { return path(DatabaseFiles::KitFile); }
    QString resultsPath() const { return path(DatabaseFiles::ResultsFile); }
};

TEST_F(DatabaseFilesTest, FirstStartCreatesBothFilesWithEveryColumnAndNoMessage) {
    Database data1, data2;
    DatabaseFiles(services).StartUp(data1, data2);

    ASSERT_TRUE(data1.isOpen());
    ASSERT_TRUE(data2.isOpen());
    EXPECT_EQ(data1.columns("Kit"), KitColumns);
    EXPECT_EQ(data2.columns("Result"), ResultColumns);
    EXPECT_EQ(state.shell.KitDbPath, kitPath());
    EXPECT_EQ(state.shell.ResultsDbPath, resultsPath());
    for (Database* db : {&data1, &data2}) {
        EXPECT_EQ(Scalar(*db, "PRAGMA journal_mode"), "wal");
        EXPECT_EQ(Scalar(*db, "PRAGMA synchronous"), "2"); // FULL
    }
    EXPECT_EQ(Scalar(data2, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                            "WHERE type = 'index' AND tbl_name = 'Result' ORDER BY name)"),
              "Result_Datum_Mereni,Result_ID,Result_Nazev_Kitu_Datum_Mereni");
    EXPECT_TRUE(status.messages.empty());
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_FALSE(QFile::exists(path(DatabaseFiles::KitBackup)));
}

TEST_F(DatabaseFilesTest, OlderFilesGainTheLaterColumnsWithEmptyValues) {
    // The kit table lacks Par_1 and Par_2, and the results table lacks its last four columns.
    Sql(kitPath(), {"CREATE TABLE Kit (ID INTEGER, Nazev_Kitu TEXT, Metoda INTEGER, "
                    "Nuklid INTEGER, Cistota REAL, Necistota REAL)",
                    "INSERT INTO Kit VALUES (1, 'MAA', 1, 0, 95.5, 0)"});
    Sql(resultsPath(),
        {"CREATE TABLE Result (ID INTEGER, Datum_Mereni TEXT, Uzivatel_M TEXT, Nazev_Kitu TEXT, "
         "Metoda INTEGER, Nuklid TEXT, Spod_1 REAL, Spod_2 REAL, Horn_1 REAL, Horn_2 REAL, "
         "Cistota REAL, Necistota REAL, Pozadi REAL)",
         "INSERT INTO Result VALUES (7, '2024-05-02 10:11:12', 'Novak', 'MAA', 1, 'Tc-99m', "
         "10, 0, 90, 0, 95, 0, 1.5)"});

    Database data1, data2;
    DatabaseFiles(services).StartUp(data1, data2);

    EXPECT_EQ(data1.columns("Kit"), KitColumns);
    EXPECT_EQ(data2.columns("Result"), ResultColumns);
    // Each "(x IS NULL)" concatenates as 1. "11" and "1111" therefore mean every added column is
    // NULL, while the old values such as 95.5 and 1.5 are kept.
    EXPECT_EQ(Scalar(data1, "SELECT Nazev_Kitu || '/' || Cistota || '/' || "
                            "(Par_1 IS NULL) || (Par_2 IS NULL) FROM Kit"),
              "MAA/95.5/11");
    EXPECT_EQ(Scalar(data2, "SELECT ID || '/' || Pozadi || '/' || (Par_1 IS NULL) || "
                            "(Par_2 IS NULL) || (Spod_3 IS NULL) || (Horn_3 IS NULL) FROM Result"),
              "7/1.5/1111");
    // The indexes of the results list are built on the file as it is.
    EXPECT_EQ(Scalar(data2, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                            "WHERE type = 'index' AND tbl_name = 'Result' ORDER BY name)"),
              "Result_Datum_Mereni,Result_ID,Result_Nazev_Kitu_Datum_Mereni");
    EXPECT_TRUE(status.messages.empty());
    EXPECT_TRUE(dialogs.seen.empty());
}

TEST_F(DatabaseFilesTest, SecondStartChangesNothing) {
    {
        Database data1, data2;
        DatabaseFiles(services).StartUp(data1, data2);
        ASSERT_TRUE(data1.exec("INSERT INTO Kit (ID, Nazev_Kitu) VALUES (1, 'DTPA')"));
    }
    const QByteArray kitBefore = ReadAll(kitPath());
    const QByteArray resultsBefore = ReadAll(resultsPath());
    ASSERT_FALSE(kitBefore.isEmpty());

    {
        Database data1, data2;
        DatabaseFiles(services).StartUp(data1, data2);
        EXPECT_EQ(data1.columns("Kit"), KitColumns);
    }
    // Byte-identical files show that the second start wrote nothing to either main file.
    EXPECT_EQ(ReadAll(kitPath()), kitBefore);
    EXPECT_EQ(ReadAll(resultsPath()), resultsBefore);
    EXPECT_TRUE(status.messages.empty());
    EXPECT_TRUE(dialogs.seen.empty());
}

TEST_F(DatabaseFilesTest, AFileThatIsNotSqliteIsNeverTouched) {
    // An Access file from an older installation, and a file of some other kind.
    const QByteArray jet =
        QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048 - 20, '\x5a');
    const struct {
        QString file;
        QString backup;
        QByteArray bytes;
    } cases[] = {
        {DatabaseFiles::KitFile, DatabaseFiles::KitBackup, jet},
        {DatabaseFiles::ResultsFile, DatabaseFiles::ResultsBackup, jet},
        {DatabaseFiles::KitFile, DatabaseFiles::KitBackup, QByteArray("ID;Nazev\r\n1;MAA\r\n")},
    };
    // Each case starts from an empty folder. Start-up must show a critical dialog naming the file
    // by its native path, must not write it, back it up or create a log beside it, and must still
    // open the other register.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        WriteAll(path(c.file), c.bytes);
        dialogs.expectMessage(QDir::toNativeSeparators(path(c.file)));

        Database data1, data2;
        DatabaseFiles(services).StartUp(data1, data2);

        EXPECT_EQ(ReadAll(path(c.file)), c.bytes);
        EXPECT_FALSE(QFile::exists(path(c.backup)));
        EXPECT_FALSE(QFile::exists(path(c.file) + "-wal"));
        ASSERT_FALSE(dialogs.seen.empty());
        EXPECT_EQ(dialogs.seen.back().icon, MessageIcon::Critical);
        const bool kitIsForeign = c.file == DatabaseFiles::KitFile;
        EXPECT_EQ(data1.isOpen(), !kitIsForeign);
        EXPECT_EQ(data2.isOpen(), kitIsForeign); // the other register works
        // Neither the help command's upgrade nor a direct creation touches it.
        DatabaseFiles(services).UpgradeDatabases(data1, data2);
        dialogs.expectMessage(QDir::toNativeSeparators(path(c.file)));
        if (kitIsForeign)
            DatabaseFiles(services).CreateKitDatabase(data1);
        else
            DatabaseFiles(services).CreateResultsDatabase(data2);
        EXPECT_EQ(ReadAll(path(c.file)), c.bytes);
        EXPECT_TRUE(dialogs.allAnswered());
    }
}

TEST_F(DatabaseFilesTest, ADatabaseWithoutItsTableIsBackedUpAndKeptWhole) {
    // The connection stays open, so the inserted rows may exist only in the write-ahead log. The
    // backup must still contain them.
    Database data1; // the program's connection, its last rows only in the write-ahead log
    ASSERT_TRUE(data1.open(kitPath(), Database::OpenMode::Create));
    ASSERT_TRUE(data1.exec("CREATE TABLE Other (ID INTEGER, Nazev TEXT)"));
    ASSERT_TRUE(data1.exec("INSERT INTO Other VALUES (1, 'MAA'), (2, 'DTPA')"));
    dialogs.expectMessage("File copied!");

    // The file has no Kit table, so it is copied to the backup first (the information dialog
    // reports this). Then Kit is created with the first six columns only, and the Other table
    // stays as it was.
    DatabaseFiles(services).CreateKitDatabase(data1);

    EXPECT_EQ(dialogs.seen.back().icon, MessageIcon::Information);
    EXPECT_EQ(data1.columns("Kit"), KitColumns.mid(0, 6));
    EXPECT_EQ(Scalar(data1, "SELECT group_concat(Nazev) FROM Other"), "MAA,DTPA");
    data1.close();
    Database backup;
    ASSERT_TRUE(backup.open(path(DatabaseFiles::KitBackup), Database::OpenMode::Existing));
    EXPECT_EQ(Scalar(backup, "SELECT group_concat(Nazev) FROM Other"), "MAA,DTPA");
    EXPECT_TRUE(backup.columns("Kit").isEmpty());
    // The backup must be a sound SQLite file that holds the logged rows and has no Kit table. The
    // temporary .part file must be gone afterwards.
    EXPECT_EQ(Scalar(backup, "PRAGMA integrity_check"), "ok");
    // Nothing is left of the copy's temporary file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(".part").size(), 0);
}

TEST_F(DatabaseFilesTest, FailingStepsAreReportedOnTheStatusLineAndStartUpGoesOn) {
    // With the program folder missing, neither file can be created. Each register reports two
    // failures, first creating the file and then its table, for four status messages in all.
    services.programFolder = folder.filePath("missing/folder");
    Database data1, data2;
    dialogs.expectMessage(DatabaseFiles::KitFile).expectMessage(DatabaseFiles::ResultsFile);

    DatabaseFiles(services).StartUp(data1, data2);

    EXPECT_FALSE(data1.isOpen());
    EXPECT_FALSE(data2.isOpen());
    ASSERT_EQ(status.messages.size(), 4u); // creating the file, then its table, for each
    EXPECT_TRUE(status.messages[0].startsWith(DatabaseFiles::KitFile));
    EXPECT_TRUE(status.messages[2].startsWith(DatabaseFiles::ResultsFile));
    EXPECT_EQ(status.lastSeconds, 1);
    // The clock must have advanced at least 1.1 s for each of the four messages. The 1e-9 absorbs
    // rounding in the floating-point product.
    EXPECT_GE(clock.elapsedSeconds(), 4 * 1.1 - 1e-9);
}

TEST_F(DatabaseFilesTest, BackupFileCopiesThroughSqliteAndReportsBothOutcomes) {
    Database source;
    ASSERT_TRUE(source.open(path("a.mdb"), Database::OpenMode::Create));
    ASSERT_TRUE(source.exec("CREATE TABLE Kit (ID INTEGER, Nazev_Kitu TEXT)"));
    ASSERT_TRUE(source.exec("INSERT INTO Kit VALUES (1, 'MAA')"));
    // An older backup already sits at the target, and it must be overwritten by a copy that opens
    // as SQLite and holds the row.
    WriteAll(path("KIT.ZAL"), "older backup");
    DatabaseFiles files(services);

    dialogs.expectMessage("File copied!");
    EXPECT_TRUE(files.BackupFile(source, path("KIT.ZAL")));
    {
        Database copy;
        ASSERT_TRUE(copy.open(path("KIT.ZAL"), Database::OpenMode::Existing));
        EXPECT_EQ(Scalar(copy, "SELECT Nazev_Kitu FROM Kit"), "MAA");
    }
    const QByteArray good = ReadAll(path("KIT.ZAL"));

    // A closed source, a target in a folder that is not there: the old copy stays.
    Database closed;
    dialogs.expectMessage("Error. File not copied!");
    EXPECT_FALSE(files.BackupFile(closed, path("KIT.ZAL")));
    EXPECT_EQ(dialogs.seen.back().icon, MessageIcon::Critical);
    dialogs.expectMessage("Error. File not copied!");
    EXPECT_FALSE(files.BackupFile(source, path("none/KIT.ZAL")));
    EXPECT_EQ(ReadAll(path("KIT.ZAL")), good);
}
