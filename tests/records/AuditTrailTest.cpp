/*
 * Tests of the audit trail kept beside each register. Entries are written through AuditTrail,
 * directly or through KitTable and ResultStore, into an Audit table numbered by Poradi. The files
 * are then checked from outside by running the tavorin-audit tool as a separate process, using its
 * verify and csv commands. Each test lets its Database objects go out of scope before the tool
 * runs, and restores the file bytes before each tampering step. The steps are: write through the
 * program, close, edit the file with the sqlite3 shell, run the tool, then read its exit status
 * and report text.
 */
#include "records/AuditTrail.h"
#include "records/AuditChain.h"
#include "records/DatabaseFiles.h"
#include "records/KitTable.h"
#include "records/StoredSpectra.h"

#include "archive/ResultsList.h"
#include "measurement/ResultStore.h"

#include "RecordsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <tuple>

namespace {

// The path is joined at compile time from the build's program directory, so the tests need the
// tool built there.
const QString Tool = QStringLiteral(TAVORIN_PROGRAM_DIR "/tavorin-audit");

// One Audit row as read back. Podrobnosti is parsed as JSON, so text that is not a JSON object
// yields an empty details object.
struct Entry {
    QString user, action, object;
    QJsonObject details;
};

class AuditTrailTest : public RecordsFixture {
protected:
    // Rows come back in Poradi order, so index i is the (i+1)-th recorded entry. EXPECT is used
    // here instead of ASSERT because gtest's fatal assertions only work in void functions. A
    // failed query returns an empty vector, which the callers' size checks then catch.
    std::vector<Entry> Entries(Database& db) {
        std::vector<Entry> entries;
        QSqlQuery q(db.handle());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT Uzivatel, Akce, Objekt, Podrobnosti FROM Audit ORDER BY Poradi")));
        while (q.next())
            entries.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               QJsonDocument::fromJson(q.value(3).toByteArray()).object()});
        return entries;
    }

    // tavorin-audit with the arguments; its output and exit status.
    static std::pair<QString, int> RunTool(const QStringList& arguments) {
        // Standard output and standard error are joined (output first), so a report is found
        // whichever stream the tool writes it to. If the process times out after 60 s, the
        // expectation fails and the exit code is still read.
        QProcess tool;
        tool.start(Tool, arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        return {QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError()),
                tool.exitCode()};
    }

    // The sqlite3 shell on a file the program has closed.
    static void Sqlite3(const QString& file, const QString& sql) {
        // The whole SQL goes as one argument, so a string of several statements separated by
        // semicolons runs in one call. A failed ASSERT here returns only from this helper, not
        // from the calling test.
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {file, sql});
        ASSERT_TRUE(shell.waitForFinished(60000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    }
};

} // namespace

// Five entries are expected: two creations, one change, one swap and one deletion. The second
// identical update adds nothing.
TEST_F(AuditTrailTest, EveryKitActionLeavesItsEntryWithOldAndNewValues) {
    Database data1, data2;
    DatabaseFiles(services).StartUp(data1, data2);
    // The user name is read when each entry is recorded, so the later deletion carries the name
    // set just before it.
    state.shell.CurrentUserName = QStringLiteral("Novák");
    AuditTrail audit(data1, services);
    KitTable table(data1);
    table.setAudit(&audit);

    // Fields are positional. The ID of 0 is replaced by InsertNew, which is why the entries name
    // ID 1 and ID 2. The 90 and the 1.5 reappear in the entries as Cistota and Par_1.
    KitRecord maa{0, QStringLiteral("MAA"), 1, 90, 5, 0, 1.5f, 0};
    ASSERT_TRUE(table.InsertNew(maa));
    KitRecord dtpa{0, QStringLiteral("DTPA"), 7, 95, 0, 1, 0, 0};
    ASSERT_TRUE(table.InsertNew(dtpa));
    const auto row = table.Find(maa.ID);
    ASSERT_TRUE(row);
    KitRecord changed = maa;
    changed.Nazev_Kitu = QStringLiteral("MAA 2");
    changed.Cistota = 92.5f;
    ASSERT_TRUE(table.Update(row->rowId, changed));
    // Updating with the same values must record nothing; otherwise the count below would be 6.
    ASSERT_TRUE(table.Update(row->rowId, changed)); // nothing changed: no entry
    // After the swap, "MAA 2" holds ID 2 and DTPA holds ID 1. Entry 3 maps each name to its [old,
    // new] ID.
    ASSERT_TRUE(table.SwapIds(1, 2));
    const auto gone = table.Find(1); // DTPA now
    ASSERT_TRUE(gone);
    state.shell.CurrentUserName = QStringLiteral("Vedoucí");
    ASSERT_TRUE(table.Remove(gone->rowId));

    const std::vector<Entry> e = Entries(data1);
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].action, AuditAction::KitCreated);
    EXPECT_EQ(e[0].object, QStringLiteral("Kit ID=1"));
    EXPECT_EQ(e[0].user, QStringLiteral("Novák"));
    EXPECT_EQ(e[0].details.value("Nazev_Kitu").toString(), QStringLiteral("MAA"));
    EXPECT_EQ(e[0].details.value("Par_1").toDouble(), 1.5);
    EXPECT_EQ(e[1].details.value("ID").toInt(), 2);

    EXPECT_EQ(e[2].action, AuditAction::KitChanged);
    // Only the changed columns appear, each as an [old, new] pair. QJsonObject::keys returns them
    // sorted, so the list order is fixed.
    EXPECT_EQ(e[2].details.keys(), QStringList({"Cistota", "Nazev_Kitu"}));
    EXPECT_EQ(e[2].details.value("Nazev_Kitu").toArray(), QJsonArray({"MAA", "MAA 2"}));
    EXPECT_EQ(e[2].details.value("Cistota").toArray(), QJsonArray({90.0, 92.5}));

    EXPECT_EQ(e[3].action, AuditAction::KitSwapped);
    EXPECT_EQ(e[3].object, QStringLiteral("Kit ID=1 <-> ID=2"));
    const QJsonObject moved = e[3].details.value("ID").toObject();
    EXPECT_EQ(moved.value("MAA 2").toArray(), QJsonArray({1, 2}));
    EXPECT_EQ(moved.value("DTPA").toArray(), QJsonArray({2, 1}));

    EXPECT_EQ(e[4].action, AuditAction::KitDeleted);
    EXPECT_EQ(e[4].user, QStringLiteral("Vedoucí"));
    EXPECT_EQ(e[4].object, QStringLiteral("Kit ID=1"));
    EXPECT_EQ(e[4].details.value("Nazev_Kitu").toString(), QStringLiteral("DTPA"));
    EXPECT_EQ(e[4].details.value("Metoda").toInt(), 7);

    // A change whose entry cannot be written is not made either.
    ASSERT_TRUE(data1.exec(QStringLiteral("DROP TABLE Audit")));
    QString error;
    EXPECT_FALSE(table.InsertNew(maa, &error));
    EXPECT_EQ(table.Count(), 1);
}

TEST_F(AuditTrailTest, VerifyFindsTheFirstBrokenEntryOfAnEditedTrail) {
    {
        Database data1, data2;
        DatabaseFiles(services).StartUp(data1, data2);
        AuditTrail kits(data1, services);
        AuditTrail results(data2, services);
        // Eight rounds give each trail eight entries. Advancing the clock 60 s per round gives
        // every entry a distinct time.
        for (int i = 1; i <= 8; ++i) {
            clock.advance(60);
            ASSERT_TRUE(kits.Record(AuditAction::KitChanged, QStringLiteral("Kit ID=%1").arg(i),
                                    QStringLiteral("{\"Cistota\":[90,%1]}").arg(90 + i)));
            ASSERT_TRUE(results.Record(AuditAction::Login, QStringLiteral("Novák"), {}));
        }
    }
    const QString kit = path(DatabaseFiles::KitFile);
    const QString results = path(DatabaseFiles::ResultsFile);

    // Untouched: both chains verify.
    auto [text, status] = RunTool({QStringLiteral("verify"), folder.path()});
    EXPECT_EQ(status, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("kit.mdb: OK, 8 záznamů"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Results.mdb: OK, 8 záznamů")));

    // Each edit must be reported at the first entry whose chain no longer matches. A deleted entry
    // 3 shows up at entry 4, with a note that number 3 is missing.
    const struct {
        const char* what;
        QString sql;
        const char* report;
    } edits[] = {
        {"a detail changed",
         "UPDATE Audit SET Podrobnosti = '{\"Cistota\":[90,99]}' "
         "WHERE Poradi = 4",
         "PORUŠENO u záznamu č. 4"},
        {"an entry deleted", "DELETE FROM Audit WHERE Poradi = 3",
         "PORUŠENO u záznamu č. 4 "
         "(chybí záznam č. 3)"},
        {"an entry inserted",
         "UPDATE Audit SET Poradi = Poradi + 1000 WHERE Poradi >= 6;"
         "UPDATE Audit SET Poradi = Poradi - 999 WHERE Poradi >= 1000;"
         "INSERT INTO Audit VALUES (6, '2026-01-01T00:00:00.000Z', "
         "'2026-01-01T01:00:00.000+01:00', 'Novák', 'kit_zrusen', 'Kit ID=9', '{}', "
         "(SELECT Otisk FROM Audit WHERE Poradi = 7))",
         "PORUŠENO u záznamu č. 6"},
    };
    // These are the untouched bytes, written back before every edit. The -wal and -shm files are
    // deleted so no leftover log is laid over the restored file.
    const QByteArray original = ReadAll(kit);
    // Each column the chain covers, changed in entry 5 alone.
    std::vector<std::pair<QString, QString>> columnEdits;
    // Every chained column, including the stored hash Otisk itself, is altered in entry 5 alone by
    // appending 'x'. A NULL user is tried as well. The trailing space in the expected report keeps
    // "5" from matching a longer number.
    for (const char* column :
         {"Cas_UTC", "Cas_Mistni", "Uzivatel", "Akce", "Objekt", "Podrobnosti", "Otisk"})
        columnEdits.emplace_back(
            QStringLiteral("UPDATE Audit SET %1 = %1 || 'x' WHERE Poradi = 5").arg(column),
            QString::fromLatin1(column));
    columnEdits.emplace_back(QStringLiteral("UPDATE Audit SET Uzivatel = NULL WHERE Poradi = 5"),
                             QStringLiteral("Uzivatel NULL"));
    for (const auto& [sql, column] : columnEdits) {
        SCOPED_TRACE(column.toStdString());
        WriteAll(kit, original);
        QFile::remove(kit + QStringLiteral("-wal"));
        QFile::remove(kit + QStringLiteral("-shm"));
        Sqlite3(kit, sql);
        auto [report, code] = RunTool({QStringLiteral("verify"), kit});
        EXPECT_EQ(code, 1) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("PORUŠENO u záznamu č. 5 ")))
            << report.toStdString();
    }
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        WriteAll(kit, original);
        QFile::remove(kit + QStringLiteral("-wal"));
        QFile::remove(kit + QStringLiteral("-shm"));
        Sqlite3(kit, edit.sql);
        // Both files are passed, so the results file must still report OK while the kit file is
        // broken.
        auto [report, code] = RunTool({QStringLiteral("verify"), kit, results});
        EXPECT_EQ(code, 1) << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromUtf8(edit.report))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("Results.mdb: OK"))) << report.toStdString();
    }
}

// There are three entries. A login, then a kit creation 1 s later, both on the first day. Then,
// two days on under a second user name, a failed login.
TEST_F(AuditTrailTest, CsvFiltersByDateUserAndAction) {
    {
        Database data1, data2;
        DatabaseFiles(services).StartUp(data1, data2);
        AuditTrail kits(data1, services);
        AuditTrail results(data2, services);
        state.shell.CurrentUserName = QStringLiteral("Novák");
        ASSERT_TRUE(results.Record(AuditAction::Login, QStringLiteral("Novák"), {}));
        clock.advance(1);
        ASSERT_TRUE(kits.Record(AuditAction::KitCreated, QStringLiteral("Kit ID=1"),
                                QStringLiteral("{\"Nazev_Kitu\":\"MAA, \\\"nový\\\"\"}")));
        clock.advance(2 * 24 * 3600);
        state.shell.CurrentUserName = QStringLiteral("Vedoucí");
        ASSERT_TRUE(results.Record(AuditAction::LoginFailed, QStringLiteral("Novák"), {}));
    }
    auto [all, status] = RunTool({QStringLiteral("csv"), folder.path()});
    EXPECT_EQ(status, 0);
    // Rows end in CRLF. Four lines are one header line plus the three entries.
    const QStringList lines = all.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << all.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Soubor,Poradi,Cas_UTC,Cas_Mistni,Uzivatel")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Results.mdb,1,")));
    // A field with a comma or a quote is quoted, its quotes doubled.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\"{\"\"Nazev_Kitu\"\":\"\"MAA, \\\"\"nový")))
        << lines[2].toStdString();

    // This is the date two days before now, which is the day of the first two entries. Filtering
    // with --to that date leaves a header and two rows, so three CRLFs.
    const QString firstDay = clock.now().addDays(-2).date().toString(Qt::ISODate);
    auto [day, s1] = RunTool({"csv", "--to", firstDay, folder.path()});
    EXPECT_EQ(day.count(QStringLiteral("\r\n")), 3);
    // Only the failed login was recorded under the second user name, so the output is the header
    // plus one row.
    auto [user, s2] = RunTool({"csv", "--user", QStringLiteral("Vedoucí"), folder.path()});
    EXPECT_EQ(user.count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(user.contains(AuditAction::LoginFailed));
    // Only one entry is a kit creation, giving the header plus one row.
    auto [action, s3] = RunTool({"csv", "--action", AuditAction::KitCreated, folder.path()});
    EXPECT_EQ(action.count(QStringLiteral("\r\n")), 2);
}

TEST_F(AuditTrailTest, OlderFilesGainTheTrailAndTheSpectraAtStartUp) {
    // Files as an older build left them: the original tables with a row each, nothing else.
    Sql(path(DatabaseFiles::KitFile),
        {"CREATE TABLE Kit (ID INTEGER, Nazev_Kitu TEXT, Metoda INTEGER, Nuklid INTEGER, "
         "Cistota REAL, Necistota REAL, Par_1 REAL, Par_2 REAL)",
         "INSERT INTO Kit VALUES (1, 'MAA', 1, 0, 90, 5, 0, 0)"});
    Sql(path(DatabaseFiles::ResultsFile),
        {"CREATE TABLE Result (ID INTEGER, Datum_Mereni TEXT, Uzivatel_M TEXT, Nazev_Kitu TEXT, "
         "Metoda INTEGER, Nuklid TEXT, Spod_1 REAL, Spod_2 REAL, Horn_1 REAL, Horn_2 REAL, "
         "Cistota REAL, Necistota REAL, Pozadi REAL)",
         "INSERT INTO Result VALUES (7, '2020-01-01 10:00:00', 'Novák', ' MAA', 1, ' Tc-99m', "
         "20, 0, 80, 0, 90, 5, 0.5)"});

    Database data1, data2;
    DatabaseFiles(services).StartUp(data1, data2);
    // Start-up adds an Audit table to both files but a Spektrum table only to the results file. It
    // also widens Result to all 17 columns.
    EXPECT_EQ(data1.hasTable(QStringLiteral("Audit")), Database::TablePresence::Present);
    EXPECT_EQ(data2.hasTable(QStringLiteral("Audit")), Database::TablePresence::Present);
    EXPECT_EQ(data2.hasTable(QStringLiteral("Spektrum")), Database::TablePresence::Present);
    EXPECT_EQ(data1.hasTable(QStringLiteral("Spektrum")), Database::TablePresence::Absent);
    EXPECT_EQ(data2.columns(QStringLiteral("Result")).size(), 17);
    // The old rows are as they were; the old result simply has no spectra.
    QString error;
    // Loading spectra for old result 7 succeeds with an empty set, rather than failing on a result
    // stored before the Spektrum table existed.
    const auto counts = StoredSpectra::Load(data2.handle(), 7, &error);
    ASSERT_TRUE(counts) << error.toStdString();
    EXPECT_TRUE(counts->empty());
    QSqlQuery q(data2.handle());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Spod_1, Horn_1, Spod_3 FROM Result")) && q.next());
    EXPECT_EQ(q.value(0).toDouble(), 20.0);
    EXPECT_TRUE(q.value(2).isNull());
    // This ends the open statement before the same connection is used for the upgrade and the
    // write below.
    q.finish();

    // The upgrade runs again (help) without a change; the trail starts at entry 1.
    DatabaseFiles(services).UpgradeDatabases(data1, data2);
    AuditTrail audit(data1, services);
    ASSERT_TRUE(audit.Record(AuditAction::KitDeleted, QStringLiteral("Kit ID=1"), {}));
    EXPECT_EQ(Entries(data1).size(), 1u);
}

// AuditChain::Hash pinned to vectors computed outside the program (Python's hashlib over the
// previous hash, the number and the six fields, each ended by 0x1F, in UTF-8).
TEST(AuditChain, HashIsPinnedToFixedVectors) {
    // The inputs are fixed field by field. The expected hashes below must match byte for byte, so
    // any change to field order, separators or encoding fails this test.
    AuditChain::Entry entry;
    entry.number = 7;
    entry.utc = QStringLiteral("2026-03-14T09:30:00.000Z");
    entry.local = QStringLiteral("2026-03-14T10:30:00.000+01:00");
    entry.user = QStringLiteral("Novák");
    entry.action = QStringLiteral("kit_zmenen");
    entry.object = QStringLiteral("Kit ID=3");
    entry.details = QStringLiteral("{\"Cistota\":[90,92.5]}");
    const QString first = AuditChain::Hash(AuditChain::GenesisHash(), entry);
    EXPECT_EQ(first,
              QStringLiteral("1c5ac0b479cc5f0ab003b51c0372496b6c7a7ca007d5a625f7c98ba64e61217e"));

    // The user and the details stay empty. The object ends in a character outside the Basic
    // Multilingual Plane, which takes four bytes in UTF-8.
    AuditChain::Entry next;
    next.number = 8;
    next.utc = QStringLiteral("2026-03-14T09:31:00.000Z");
    next.local = QStringLiteral("2026-03-14T10:31:00.000+01:00");
    next.action = QStringLiteral("prihlaseni");
    next.object = QString::fromUtf8("Dvořáková \U0001F9EA");
    EXPECT_EQ(AuditChain::Hash(first, next),
              QStringLiteral("492adfd17f52e3791bd7bb4354f09130d8ac0ce106bc2d8006cceab21a265a0f"));

    // The stored bytes as they are, even when they are not UTF-8: a byte 0xFF is not the
    // U+FFFD that decoding it would give.
    AuditChain::Hasher hasher;
    // The Hasher writes exactly HexLength characters with no terminating NUL, so the result is
    // compared through an explicit length. The previous hash is ASCII hex, so its Latin-1 bytes
    // are the same as its UTF-8 bytes.
    char hex[AuditChain::HexLength];
    const QByteArray previous = first.toLatin1();
    // The six byte fields are utc, local, user, action, object and details, in that order. The
    // object ends in a lone 0xFF byte, which is not valid UTF-8.
    ASSERT_TRUE(hasher.Hash(previous, 8,
                            {"2026-03-14T09:31:00.000Z", "2026-03-14T10:31:00.000+01:00", "",
                             "prihlaseni", "Dvo\xff", ""},
                            hex));
    EXPECT_EQ(QByteArray(hex, sizeof hex),
              "c541813979f32bb7108573c6ebc0850e06a5c116b990738d17478145505be5f5");
}

// Trails written before the chain was hashed over the stored bytes (by the program as it was,
// kept as SQL dumps in tests/data/trail_written_before_the_byte_hash: kits created, changed,
// swapped and deleted, logins, results stored and deleted, texts with quotes, a backslash,
// U+FFFD and a four-byte character) verify as they are, results and all. The dumps cannot be
// made again: they are the older program's output.
TEST_F(AuditTrailTest, TrailsWrittenBeforeStillVerify) {
    const QString data = QStringLiteral(TAVORIN_TEST_DATA "/trail_written_before_the_byte_hash/");
    // Each dump is replayed through the sqlite3 shell into kit.mdb and Results.mdb in the test
    // folder. An empty read fails at once rather than verifying an empty file.
    for (const char* file : {"kit", "Results"}) {
        const QByteArray sql = ReadAll(data + QLatin1String(file) + QStringLiteral(".sql"));
        ASSERT_FALSE(sql.isEmpty()) << file;
        Sqlite3(path(QLatin1String(file) + QStringLiteral(".mdb")), QString::fromUtf8(sql));
    }
    auto [text, status] = RunTool({QStringLiteral("verify"), folder.path()});
    EXPECT_EQ(status, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("kit.mdb: OK, 5 záznamů, poslední otisk "
                       "2b3d889add44439c045130e734d6d62bbb969b3d0237f457d87adea4a6914c73")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("Results.mdb: OK, 8 záznamů, poslední otisk "
                       "58559be3362362f076ef9f62c1b7b60ffcb3d75b98ffb1d3b2876b66edf3f07a")));

    // The program goes on with the same chain.
    {
        Database data1, data2;
        // Appending through the program must continue the old chain, so verify then counts nine
        // entries.
        DatabaseFiles(services).StartUp(data1, data2);
        AuditTrail results(data2, services);
        ASSERT_TRUE(results.Record(AuditAction::Login, QStringLiteral("Novák"), {}));
    }
    std::tie(text, status) = RunTool({QStringLiteral("verify"), folder.path()});
    EXPECT_EQ(status, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Results.mdb: OK, 9 záznamů")));

    // A stored U+FFFD replaced by the byte 0xFF, which decodes to U+FFFD again: still found.
    Sqlite3(path(QStringLiteral("kit.mdb")),
            QStringLiteral("UPDATE Audit SET Podrobnosti = CAST(replace(CAST(Podrobnosti AS BLOB), "
                           "X'EFBFBD', X'FF') AS TEXT) WHERE Poradi = 2"));
    std::tie(text, status) = RunTool({QStringLiteral("verify"), path(QStringLiteral("kit.mdb"))});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("PORUŠENO u záznamu č. 2 "))) << text.toStdString();
}

// The trail accounts for the results beside it: an emptied trail, a trail cut short, a result
// deleted or added outside the program are reported though every remaining entry is intact.
// Results stored before the trail began (an older file) need no entry.
TEST_F(AuditTrailTest, VerifyReportsResultsTheTrailDoesNotAccountFor) {
    // An older file with two results, upgraded: its trail begins later.
    Sql(path(DatabaseFiles::ResultsFile),
        {"CREATE TABLE Result (ID INTEGER, Datum_Mereni TEXT, Uzivatel_M TEXT, Nazev_Kitu TEXT, "
         "Metoda INTEGER, Nuklid TEXT, Spod_1 REAL, Spod_2 REAL, Horn_1 REAL, Horn_2 REAL, "
         "Cistota REAL, Necistota REAL, Pozadi REAL)",
         "INSERT INTO Result (ID, Datum_Mereni) VALUES (1, '2020-01-01 10:00:00'), "
         "(2, '2020-01-02 10:00:00')"});
    {
        // The trail holds the login, four stores (IDs 3 to 6) and one deletion, six entries in
        // all.
        Database data1, data2;
        DatabaseFiles(services).StartUp(data1, data2);
        AuditTrail audit(data2, services);
        ASSERT_TRUE(audit.Record(AuditAction::Login, QStringLiteral("Novák"), {}));
        ResultStore store(data2, &audit);
        for (int i = 0; i < 4; ++i) {
            clock.advance(60);
            ResultRecord row;
            row.Datum_Mereni = clock.now();
            row.Metoda = 1;
            ASSERT_TRUE(store.Store(row, {}, false, nullptr)); // IDs 3, 4, 5, 6
        }
        ResultsList list(services, data2, [](int) {});
        ASSERT_TRUE(list.LoadResultsList(0, {}, {}));
        // The click selects the row of ID 4. expectPrompt answers the delete confirmation so that
        // the deletion goes ahead.
        list.CellClicked(4, 1); // ID 4
        dialogs.expectPrompt(1);
        list.Delete();
    }
    const QString results = path(DatabaseFiles::ResultsFile);
    auto [text, status] = RunTool({QStringLiteral("verify"), results});
    ASSERT_EQ(status, 0) << text.toStdString();
    ASSERT_TRUE(text.contains(QStringLiteral("Results.mdb: OK, 6 záznamů"))) << text.toStdString();

    // Cutting the trail at Poradi 4 keeps the login and the stores of 3 and 4. Results 5 and 6
    // then lack entries, and 4 is missing without a record of its deletion. A row with a
    // non-numeric ID and no date is still listed. A deleted ID put back is listed too, since its
    // deletion entry still stands.
    const struct {
        const char* what;
        const char* sql;
        const char* report;
    } cases[] = {
        {"the trail emptied", "DELETE FROM Audit",
         "NESOUHLASÍ S VÝSLEDKY: 5 uložených výsledků nemá záznam o uložení v auditní stopě (ID 1, "
         "2, 3, 5, 6); 0 záznamů"},
        {"the trail cut short", "DELETE FROM Audit WHERE Poradi >= 4",
         "NESOUHLASÍ S VÝSLEDKY: 2 uložené výsledky nemají záznam o uložení v auditní stopě (ID 5, "
         "6); 1 výsledek uložený podle auditní stopy chybí bez záznamu o zrušení (ID 4); 3 "
         "záznamů"},
        {"a result deleted outside the program", "DELETE FROM Result WHERE ID = 5",
         "NESOUHLASÍ S VÝSLEDKY: 1 výsledek uložený podle auditní stopy chybí bez záznamu o "
         "zrušení (ID 5); 6 záznamů"},
        {"a result added outside the program",
         "INSERT INTO Result (ID, Datum_Mereni) VALUES (7, '2026-03-15 10:00:00'), ('x12', NULL)",
         "NESOUHLASÍ S VÝSLEDKY: 2 uložené výsledky nemají záznam o uložení v auditní stopě (ID 7, "
         "x12); 6 záznamů"},
        {"a deleted result put back",
         "INSERT INTO Result (ID, Datum_Mereni) VALUES (4, "
         "'2026-03-14 09:32:00')",
         "NESOUHLASÍ S VÝSLEDKY: 1 uložený výsledek nemá záznam o uložení v auditní stopě (ID 4)"},
    };
    const QByteArray original = ReadAll(results);
    // As with the kit file, the bytes are restored and the -wal and -shm files removed before each
    // case, so the edits do not pile up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(results, original);
        QFile::remove(results + QStringLiteral("-wal"));
        QFile::remove(results + QStringLiteral("-shm"));
        Sqlite3(results, QString::fromUtf8(c.sql));
        auto [report, code] = RunTool({QStringLiteral("verify"), results});
        EXPECT_EQ(code, 1) << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromUtf8(c.report))) << report.toStdString();
    }
}
