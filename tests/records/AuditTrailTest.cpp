#include "records/AuditTrail.h"
#include "records/AuditChain.h"
#include "records/DatabaseFiles.h"
#include "records/KitTable.h"
#include "records/StoredSpectra.h"

#include "RecordsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

const QString Tool = QStringLiteral(TAVORIN_PROGRAM_DIR "/tavorin-audit");

struct Entry {
    QString user, action, object;
    QJsonObject details;
};

class AuditTrailTest : public RecordsFixture {
protected:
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
        QProcess tool;
        tool.start(Tool, arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        return {QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError()),
                tool.exitCode()};
    }

    // The sqlite3 shell on a file the program has closed.
    static void Sqlite3(const QString& file, const QString& sql) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {file, sql});
        ASSERT_TRUE(shell.waitForFinished(60000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    }
};

} // namespace

TEST_F(AuditTrailTest, EveryKitActionLeavesItsEntryWithOldAndNewValues) {
    Database data1, data2;
    DatabaseFiles(services).StartUp(data1, data2);
    state.shell.CurrentUserName = QStringLiteral("Novák");
    AuditTrail audit(data1, services);
    KitTable table(data1);
    table.setAudit(&audit);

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
    ASSERT_TRUE(table.Update(row->rowId, changed)); // nothing changed: no entry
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
    const QByteArray original = ReadAll(kit);
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        WriteAll(kit, original);
        QFile::remove(kit + QStringLiteral("-wal"));
        QFile::remove(kit + QStringLiteral("-shm"));
        Sqlite3(kit, edit.sql);
        auto [report, code] = RunTool({QStringLiteral("verify"), kit, results});
        EXPECT_EQ(code, 1) << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromUtf8(edit.report))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("Results.mdb: OK"))) << report.toStdString();
    }
}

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
    const QStringList lines = all.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << all.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Soubor,Poradi,Cas_UTC,Cas_Mistni,Uzivatel")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Results.mdb,1,")));
    // A field with a comma or a quote is quoted, its quotes doubled.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\"{\"\"Nazev_Kitu\"\":\"\"MAA, \\\"\"nový")))
        << lines[2].toStdString();

    const QString firstDay = clock.now().addDays(-2).date().toString(Qt::ISODate);
    auto [day, s1] = RunTool({"csv", "--to", firstDay, folder.path()});
    EXPECT_EQ(day.count(QStringLiteral("\r\n")), 3);
    auto [user, s2] = RunTool({"csv", "--user", QStringLiteral("Vedoucí"), folder.path()});
    EXPECT_EQ(user.count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(user.contains(AuditAction::LoginFailed));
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
    EXPECT_EQ(data1.hasTable(QStringLiteral("Audit")), Database::TablePresence::Present);
    EXPECT_EQ(data2.hasTable(QStringLiteral("Audit")), Database::TablePresence::Present);
    EXPECT_EQ(data2.hasTable(QStringLiteral("Spektrum")), Database::TablePresence::Present);
    EXPECT_EQ(data1.hasTable(QStringLiteral("Spektrum")), Database::TablePresence::Absent);
    EXPECT_EQ(data2.columns(QStringLiteral("Result")).size(), 17);
    // The old rows are as they were; the old result simply has no spectra.
    QString error;
    const auto counts = StoredSpectra::Load(data2.handle(), 7, &error);
    ASSERT_TRUE(counts) << error.toStdString();
    EXPECT_TRUE(counts->empty());
    QSqlQuery q(data2.handle());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Spod_1, Horn_1, Spod_3 FROM Result")) && q.next());
    EXPECT_EQ(q.value(0).toDouble(), 20.0);
    EXPECT_TRUE(q.value(2).isNull());
    q.finish();

    // The upgrade runs again (help) without a change; the trail starts at entry 1.
    DatabaseFiles(services).UpgradeDatabases(data1, data2);
    AuditTrail audit(data1, services);
    ASSERT_TRUE(audit.Record(AuditAction::KitDeleted, QStringLiteral("Kit ID=1"), {}));
    EXPECT_EQ(Entries(data1).size(), 1u);
}
