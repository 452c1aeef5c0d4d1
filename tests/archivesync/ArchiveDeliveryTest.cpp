#include "ArchiveServerFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>

namespace {

TEST_F(ArchiveServerTest, ResultsStoredWhileTheServerIsDownArriveOnceItStarts) {
    TestFolder folder;
    ArchiveStation station(folder.folder.path());
    NewStation(folder.folder.path(), QStringLiteral("Radiofarmacie 1"));
    ASSERT_TRUE(server->stop());
    ASSERT_TRUE(station.StartSync(Fast()));
    ASSERT_TRUE(station.Store(1));
    ASSERT_TRUE(station.Store(2));
    ASSERT_TRUE(station.AddKit(QStringLiteral("MAA")));
    ASSERT_TRUE(ArchiveStation::WaitUntil(
        [&] { return station.sync->state() == ArchiveSync::State::Unreachable; }, 10000));
    EXPECT_EQ(station.Waiting(), 3);
    EXPECT_TRUE(std::any_of(station.status.messages.begin(), station.status.messages.end(),
                            [](const QString& m) {
                                return m.startsWith(QStringLiteral("Archiv výsledků nedostupný"));
                            }));

    QString error;
    ASSERT_TRUE(server->launch(&error)) << error.toStdString();
    ASSERT_TRUE(Delivered(station));
    EXPECT_EQ(station.status.messages.back(),
              QStringLiteral("Archiv výsledků: připojen, vše odesláno."));
    ExpectSameAs(station, QStringLiteral("Radiofarmacie 1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM vysledek")), 2);
    // The archive holds the values and the spectra as the station stored them.
    const auto row = Query(
        QStringLiteral(
            "SELECT id, datum_mereni, nazev_kitu, cistota, (SELECT data FROM spektrum s WHERE "
            "s.zaznam = v.zaznam AND s.poradi = 4) = decode(%1, 'hex') FROM vysledek v "
            "ORDER BY zaznam LIMIT 1")
            .arg(QStringLiteral("'") +
                 QString::fromLatin1(StoredSpectra::Pack([] {
                                         std::vector<int32_t> s(1025, 0);
                                         for (int c = 1; c <= 1024; ++c)
                                             s[size_t(c)] = (c * 7 + 1 + 3) % 997;
                                         return s;
                                     }())
                                         .toHex()) +
                 QStringLiteral("'")));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(*row[0][0], "1");
    EXPECT_EQ(*row[0][1], "2026-03-14 08:00:01");
    EXPECT_EQ(*row[0][2], " MAA");
    EXPECT_EQ(row[0][3]->toDouble(), double(93.4567f));
    EXPECT_EQ(*row[0][4], "t");
    ExpectIntact();
}

TEST_F(ArchiveServerTest, ServerKilledInTheMiddleOfABatchLosesAndDoublesNothing) {
    TestFolder folder;
    ArchiveStation station(folder.folder.path());
    NewStation(folder.folder.path(), QStringLiteral("A"));
    for (int n = 0; n < 150; ++n)
        ASSERT_TRUE(station.Store(n));
    ArchiveSync::Settings settings = Fast();
    settings.batchEntries = 10;
    ASSERT_TRUE(station.StartSync(settings));
    ASSERT_TRUE(ArchiveStation::WaitUntil(
        [&] { return Scalar(QStringLiteral("SELECT count(*) FROM zaznam")) > 20; }, 30000));
    server->kill();
    QString error;
    ASSERT_TRUE(server->launch(&error)) << error.toStdString();
    ASSERT_TRUE(Delivered(station));
    ExpectSameAs(station, QStringLiteral("A"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM vysledek")), 150);
    ExpectIntact();
}

TEST_F(ArchiveServerTest, ProgramKilledInTheMiddleOfADeliveryLosesAndDoublesNothing) {
    TestFolder folder;
    NewStation(folder.folder.path(), QStringLiteral("B"));
    constexpr int Results = 120;
    auto helper = [&](QProcess& process) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TAVORIN_ARCHIVE_HELPER),
                      {folder.folder.path(), QString::number(Results)});
        return process.waitForStarted();
    };
    // Killed three times at moments when part of the records has arrived.
    for (int kill = 0; kill < 3; ++kill) {
        const qint64 before = Scalar(QStringLiteral("SELECT count(*) FROM zaznam"));
        QProcess process;
        ASSERT_TRUE(helper(process));
        const qint64 target = before + 1 + QRandomGenerator::global()->bounded(15);
        ArchiveStation::WaitUntil(
            [&] { return Scalar(QStringLiteral("SELECT count(*) FROM zaznam")) >= target; }, 30000);
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
    }
    QProcess last;
    ASSERT_TRUE(helper(last));
    ASSERT_TRUE(last.waitForFinished(120000));
    EXPECT_TRUE(last.readAllStandardOutput().contains("delivered"));

    ArchiveStation station(folder.folder.path());
    EXPECT_EQ(station.Count(QStringLiteral("SELECT count(*) FROM Result")), Results);
    EXPECT_EQ(station.Waiting(), 0);
    ExpectSameAs(station, QStringLiteral("B"));
    ExpectIntact();
    QProcess verify;
    verify.start(QStringLiteral(TAVORIN_PROGRAM_DIR "/tavorin-archive"),
                 {QStringLiteral("verify"), server->adminConninfo(database)});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAll().toStdString();
}

TEST_F(ArchiveServerTest, TwoStationsDeliverIntoOneArchiveAndADeletionKeepsTheRow) {
    TestFolder first, second;
    ArchiveStation a(first.folder.path());
    ArchiveStation b(second.folder.path());
    NewStation(first.folder.path(), QStringLiteral("Pracoviště A"));
    NewStation(second.folder.path(), QStringLiteral("Pracoviště B"));
    ASSERT_TRUE(a.StartSync(Fast()));
    ASSERT_TRUE(b.StartSync(Fast()));
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(a.Store(n));
        ASSERT_TRUE(b.Store(n));
    }
    a.state.shell.CurrentUserName = QStringLiteral("Vedoucí laboratoře");
    ASSERT_TRUE(a.Delete(1));
    ASSERT_TRUE(Delivered(a));
    ASSERT_TRUE(Delivered(b));
    ExpectSameAs(a, QStringLiteral("Pracoviště A"));
    ExpectSameAs(b, QStringLiteral("Pracoviště B"));

    const auto rows = Query(QStringLiteral(
        "SELECT pracoviste, id, zruseno, zrusil, zruseno_utc IS NOT NULL FROM vysledky "
        "ORDER BY pracoviste, id"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(QString::fromUtf8(*rows[0][0]), QStringLiteral("Pracoviště A"));
    EXPECT_EQ(*rows[0][1], "1");
    EXPECT_EQ(*rows[0][2], "t");
    EXPECT_EQ(QString::fromUtf8(*rows[0][3]), QStringLiteral("Vedoucí laboratoře"));
    EXPECT_EQ(*rows[0][4], "t");
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(*rows[i][2], "f");
    // The deleted row still has its spectra.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM spektrum WHERE pracoviste = "
                                    "'Pracoviště A'")),
              12);
    ExpectIntact();

    QProcess status;
    status.start(QStringLiteral(TAVORIN_PROGRAM_DIR "/tavorin-archive"),
                 {QStringLiteral("status"), server->adminConninfo(database)});
    ASSERT_TRUE(status.waitForFinished(60000));
    const QString listing = QString::fromUtf8(status.readAllStandardOutput());
    EXPECT_EQ(status.exitCode(), 0);
    EXPECT_TRUE(listing.contains(
        QRegularExpression(QStringLiteral("Pracoviště A\tst_\\S+\t\\d+\t2\t1\t20"))))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(
        QRegularExpression(QStringLiteral("Pracoviště B\tst_\\S+\t\\d+\t2\t0\t20"))))
        << listing.toStdString();
}

TEST_F(ArchiveServerTest, AStationCanNeitherChangeNorRemoveNorForgeHistory) {
    TestFolder folder;
    ArchiveStation station(folder.folder.path());
    const QString role = NewStation(folder.folder.path(), QStringLiteral("C"));
    NewStation(TestFolder().folder.path(), QStringLiteral("D")); // another station's role
    ASSERT_TRUE(station.StartSync(Fast()));
    ASSERT_TRUE(station.Store(1));
    ASSERT_TRUE(Delivered(station));
    ASSERT_TRUE(
        Query(QStringLiteral("INSERT INTO pracoviste (nazev, role) VALUES ('D', 'st_x')")).empty());

    const char* const refused[] = {
        "UPDATE vysledek SET cistota = 99",
        "UPDATE audit SET uzivatel = 'X'",
        "DELETE FROM vysledek",
        "DELETE FROM zaznam",
        "DELETE FROM audit",
        "TRUNCATE spektrum",
        "TRUNCATE zaznam CASCADE",
        "UPDATE pracoviste SET role = current_user",
        // Rows under a station name that another login registered.
        "INSERT INTO zaznam (pracoviste, soubor, zaznam, druh, otisk) VALUES ('D', 'x', 1, 'a', "
        "'b')",
        "INSERT INTO pracoviste (nazev, role) VALUES ('E', 'postgres')",
        "DROP TABLE vysledek",
        // The list's view reads as its owner; writing through it is refused all the same.
        "UPDATE vysledky SET cistota = 99",
        "DELETE FROM vysledky",
        "INSERT INTO vysledky (pracoviste, soubor, zaznam) VALUES ('D', 'x', 1)",
    };
    for (const char* sql : refused) {
        ArchiveConnection connection;
        QString error;
        ASSERT_TRUE(connection.open(server->socketConninfo(database, role), 10000, &error));
        EXPECT_FALSE(connection.exec(sql, 10000, &error)) << sql;
        // insufficient privilege, a policy, or a view that cannot be written
        EXPECT_TRUE(connection.lastState() == "42501" || connection.lastState() == "55000")
            << sql << ": " << connection.lastState().constData() << " " << error.toStdString();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM vysledek WHERE cistota = 99")), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM vysledek")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM spektrum")), 6);
    ExpectIntact();
}

TEST_F(ArchiveServerTest, VerifyFindsAnEditedArchive) {
    struct Edit {
        const char* sql;
        const char* finding; // in the chain's reason or its faults
    };
    const Edit edits[] = {
        {"UPDATE audit SET objekt = 'Result ID=9' WHERE poradi = 2 AND soubor = 'Results.mdb'",
         "otisk nesouhlasí"},
        {"UPDATE audit SET uzivatel = 'X' WHERE poradi = 1 AND soubor = 'Results.mdb'",
         "otisk nesouhlasí"},
        {"DELETE FROM audit WHERE poradi = 2 AND soubor = 'Results.mdb'", "chybí záznam č. 2"},
        {"UPDATE vysledek SET cistota = 99.5 WHERE id = 2", "Cistota se liší"},
        {"UPDATE vysledek SET datum_mereni = datum_mereni + interval '1 hour' WHERE id = 1",
         "Datum_Mereni se liší"},
        {"UPDATE zruseni SET uzivatel = 'X'", "zrušení"},
    };
    TestFolder folder;
    ArchiveStation station(folder.folder.path());
    NewStation(folder.folder.path(), QStringLiteral("E"));
    ASSERT_TRUE(station.StartSync(Fast()));
    ASSERT_TRUE(station.Store(1));
    ASSERT_TRUE(station.Store(2));
    ASSERT_TRUE(station.Store(3));
    ASSERT_TRUE(station.Delete(3));
    ASSERT_TRUE(Delivered(station));
    ExpectIntact();
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.sql);
        QString error;
        ArchiveConnection admin;
        ASSERT_TRUE(admin.open(server->adminConninfo(database), 10000, &error));
        ASSERT_TRUE(admin.exec("BEGIN", 10000, &error));
        ASSERT_TRUE(admin.exec("ALTER TABLE zaznam DISABLE TRIGGER ALL", 10000, &error));
        ASSERT_TRUE(admin.exec("ALTER TABLE audit DISABLE TRIGGER ALL", 10000, &error));
        ASSERT_TRUE(admin.exec(edit.sql, 10000, &error)) << error.toStdString();
        const auto chains = ArchiveVerify::Verify(admin, &error);
        ASSERT_TRUE(chains) << error.toStdString();
        QString found;
        for (const ArchiveVerify::Chain& chain : *chains)
            found += chain.reason + u'\n' + chain.faults.join(u'\n') + u'\n';
        EXPECT_TRUE(found.contains(QString::fromUtf8(edit.finding))) << found.toStdString();
        admin.exec("ROLLBACK", 10000, nullptr);
    }
    // The tool says so with its exit code.
    ASSERT_TRUE(server->execAdmin(
        database, QStringLiteral("UPDATE vysledek SET cistota = 1 WHERE id = 1"), nullptr));
    QProcess verify;
    verify.start(QStringLiteral(TAVORIN_PROGRAM_DIR "/tavorin-archive"),
                 {QStringLiteral("verify"), server->adminConninfo(database)});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(verify.readAllStandardOutput()).contains(QStringLiteral("PORUŠENO")));
}

TEST_F(ArchiveServerTest, FirstConnectionOfAStationWithAThousandResultsUploadsThemAll) {
    TestFolder folder;
    ArchiveStation station(folder.folder.path());
    // Stored before the station joined the archive (no ARCHIV.CFG yet).
    ASSERT_TRUE(station.data2.exec(QStringLiteral("PRAGMA synchronous=OFF")));
    for (int n = 0; n < 1000; ++n)
        ASSERT_TRUE(station.Store(n));
    NewStation(folder.folder.path(), QStringLiteral("F"));
    ArchiveSync::Settings settings = Fast();
    settings.statementTimeoutMs = 30000;
    ASSERT_TRUE(station.StartSync(settings));
    // The upload runs in batches: the station goes on working meanwhile.
    ASSERT_TRUE(station.Store(1000));
    ASSERT_TRUE(Delivered(station, 120000));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM vysledek")), 1001);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM vysledek WHERE poradi IS NULL")), 0);
    ExpectSameAs(station, QStringLiteral("F"));
    ExpectIntact();
}

TEST_F(ArchiveServerTest,
       AnArchiveOfVersionOneTakesDeliveriesAndInitUpgradesItUnderARunningStation) {
    // The archive as version 1 laid it out.
    for (const char* sql :
         {"DROP INDEX vysledek_poradi", "CREATE INDEX vysledek_datum ON vysledek (datum_mereni)",
          "ALTER TABLE spektrum DROP COLUMN zacatek, DROP COLUMN kev_kanal, DROP COLUMN mca",
          "DROP INDEX vysledek_kit_text", "ALTER VIEW vysledky SET (security_invoker = true)",
          "UPDATE verze_schematu SET verze = 1"}) {
        QString error;
        ASSERT_TRUE(server->execAdmin(database, QString::fromLatin1(sql), &error))
            << sql << ": " << error.toStdString();
    }
    TestFolder folder;
    ArchiveStation station(folder.folder.path());
    NewStation(folder.folder.path(), QStringLiteral("V"));
    ASSERT_TRUE(station.StartSync(Fast()));
    ASSERT_TRUE(station.Store(1));
    ASSERT_TRUE(Delivered(station));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM spektrum")), 6);

    QProcess init;
    init.start(QStringLiteral(TAVORIN_PROGRAM_DIR "/tavorin-archive"),
               {QStringLiteral("init"), server->adminConninfo(database)});
    ASSERT_TRUE(init.waitForFinished(60000));
    EXPECT_EQ(init.exitCode(), 0) << init.readAll().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT max(verze) FROM verze_schematu")), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                    "'vysledek_poradi'")),
              1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                    "'vysledek_datum'")),
              0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                    "'vysledek_kit_text'")),
              1)
        << "the kits' trigram index";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'vysledky' "
                                    "AND 'security_invoker=true' = ANY(reloptions)")),
              0)
        << "the list's view reads as its owner";

    // The station's next batch goes through a connection that knows the new columns.
    ASSERT_TRUE(station.Store(2));
    ASSERT_TRUE(Delivered(station));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM spektrum WHERE zacatek IS NULL")), 6);
    const auto rows = Query(QStringLiteral(
        "SELECT zacatek, kev_kanal, mca FROM spektrum s JOIN vysledek v USING (pracoviste, "
        "soubor, zaznam) WHERE v.id = 2 ORDER BY s.poradi"));
    ASSERT_EQ(rows.size(), 6u);
    QString error;
    const auto stored = StoredSpectra::Load(station.data2.handle(), 2, &error);
    ASSERT_TRUE(stored) << error.toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(rows[i][0] && rows[i][1] && rows[i][2]) << i;
        EXPECT_EQ(QDateTime::fromString(QString::fromUtf8(*rows[i][0]), Qt::ISODate),
                  (*stored)[i].started);
        EXPECT_EQ(rows[i][1]->toDouble(), *(*stored)[i].kevPerChannel);
        EXPECT_EQ(rows[i][2]->toInt(), (*stored)[i].mca);
    }
    ExpectIntact();
}

} // namespace
