/*
 * These tests run CheckStore against a results database that DatabaseFiles::StartUp opens into
 * data2. They cover storing daily and chi-square checks with their spectra and audit entries, and
 * reading checks back by the recent trend window, by month and as today's check. The fixture
 * builds the audit trail on data2 and hands it to the store. Its helpers read the Audit table and
 * row counts directly with SQL, so each test can see what a store wrote. One test rebuilds an
 * older results file to check that start-up adds the check tables.
 */
#include "qc/CheckStore.h"

#include "core/AppState.h"
#include "records/AuditTrail.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"
#include "records/StoredSpectra.h"

#include "TestServices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace {

// A fixed moment keeps the day and month boundaries below the same on every run.
const QDateTime Now(QDate(2026, 3, 14), QTime(10, 0));

// The values agree with each other: fwhmPercent is 46.1/661.84 ≈ 6.97 %, and rateDeviation is
// (812.5−810)/810 ≈ 0.31 %. The given verdict sets both the rate verdict and the overall verdict,
// and the other three verdicts pass.
CheckRow Daily(const QDateTime& time, CheckVerdict overall) {
    CheckRow row;
    row.kind = CheckKind::Daily;
    row.time = time;
    row.user = QStringLiteral("Servisní technik");
    row.source = QStringLiteral("Cs-137 č. 42");
    row.peakCentre = 662;
    row.firstChannel = 596;
    row.lastChannel = 728;
    row.peakChannel = 662.25;
    row.peakEnergy = 661.84;
    row.fwhmKev = 46.1;
    row.fwhmPercent = 6.97;
    row.netRate = 812.5;
    row.backgroundRate = 0.75;
    row.expectedRate = 810.0;
    row.rateDeviation = 0.31;
    row.peakVerdict = row.fwhmVerdict = row.backgroundVerdict = CheckVerdict::Pass;
    row.rateVerdict = overall;
    row.overall = overall;
    // The default QcSettings limits go into the row as JSON, so a read-back row must match them
    // too.
    row.limits = QcSettings{}.Json();
    return row;
}

// The seed shifts the window count and every channel value, so counts built with different seeds
// compare unequal.
CheckCount Count(CheckCount::Kind kind, int number, int32_t seed) {
    CheckCount count;
    count.kind = kind;
    count.number = number;
    count.realTime = 60;
    count.liveTime = 59.25f;
    count.firstChannel = 596;
    count.lastChannel = 728;
    count.windowCounts = 48000 + seed;
    // The vector has Channels + 1 entries; index 0 stays zero and channels are filled from 1.
    count.spectrum.assign(StoredSpectra::Channels + 1, 0);
    for (int c = 1; c <= StoredSpectra::Channels; ++c)
        count.spectrum[size_t(c)] = (c * 37 + seed) % 1000 - (c == 1000 ? 5 : 0);
    return count;
}

} // namespace

class CheckStoreTest : public ServicesTest {
protected:
    void SetUp() override {
        // Every test writes into data2, so a file that failed to open must end the test here.
        DatabaseFiles(services).StartUp(data1, data2);
        ASSERT_TRUE(data2.isOpen());
        // The audit entries take their Uzivatel column from this name, as the Trail expectations
        // show.
        state.shell.CurrentUserName = QStringLiteral("Servisní technik");
    }
    void TearDown() override { EXPECT_TRUE(dialogs.allAnswered()); }

    // Each audit row is returned as "user|action|object", in Poradi order.
    QStringList Trail() {
        QStringList entries;
        QSqlQuery q(data2.handle());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Uzivatel, Akce, Objekt FROM Audit ORDER BY "
                                          "Poradi")));
        while (q.next())
            entries << QStringLiteral("%1|%2|%3")
                           .arg(q.value(0).toString(), q.value(1).toString(),
                                q.value(2).toString());
        return entries;
    }
    QString Details(int number) {
        QSqlQuery q(data2.handle());
        q.prepare(QStringLiteral("SELECT Podrobnosti FROM Audit WHERE Poradi = ?"));
        q.addBindValue(number);
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toString();
    }
    int Rows(const QString& table) {
        QSqlQuery q(data2.handle());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM ") + table) && q.next());
        return q.value(0).toInt();
    }

    Database data1, data2;
    // Members are built in declaration order, and store takes &audit, so data2 and audit must stay
    // declared before store.
    AuditTrail audit{data2, services};
    CheckStore store{data2, &audit};
};

TEST_F(CheckStoreTest, ACheckIsStoredWithItsSpectraAndItsTrailEntryAndReadsBackTheSame) {
    CheckRow row = Daily(Now, CheckVerdict::Pass);
    row.expectedRate.reset(); // a NULL stays a NULL
    row.rateVerdict = CheckVerdict::NotJudged;
    const std::vector<CheckCount> counts{Count(CheckCount::Kind::Background, 1, 1),
                                         Count(CheckCount::Kind::Source, 1, 2)};
    QString error;
    const auto id = store.Store(row, counts, &error);
    ASSERT_TRUE(id) << error.toStdString();
    // The first check in an empty table gets ID 1.
    EXPECT_EQ(*id, 1);

    const auto rows = store.Recent(Now);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    CheckRow expected = row;
    // A row read back equals the stored one once its new ID is filled in.
    expected.id = *id;
    EXPECT_EQ(rows->front(), expected);
    EXPECT_EQ(store.Counts(*id), counts);

    EXPECT_EQ(Trail(),
              QStringList{QStringLiteral("Servisní technik|kontrola_ulozena|Kontrola ID=1")});
    // Poradi 1 is the first audit entry, written by this store.
    const QJsonObject details = QJsonDocument::fromJson(Details(1).toUtf8()).object();
    EXPECT_EQ(details.value("Druh").toString(), QStringLiteral("denni"));
    EXPECT_EQ(details.value("Energie_Piku").toDouble(), 661.84);
    EXPECT_TRUE(details.value("Ocekavana_Cetnost").isNull());
    EXPECT_TRUE(details.value("V_Cetnost").isNull());
    EXPECT_EQ(details.value("Vysledek").toInt(), 1);
    EXPECT_EQ(details.value("Spektra").toInt(), 2);

    // A chi-square test: its own values, and the IDs keep counting.
    CheckRow chi;
    chi.kind = CheckKind::ChiSquare;
    chi.time = Now.addSecs(60);
    chi.chiSquare = 18.0;
    chi.chiSquareLow = 8.9;
    chi.chiSquareHigh = 32.9;
    chi.countNumber = 20;
    chi.chiSquareVerdict = chi.overall = CheckVerdict::Fail;
    // The error argument is left out here; the call still yields the new ID.
    const auto second = store.Store(chi, {Count(CheckCount::Kind::Repeat, 1, 3)});
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, 2);
    const auto month = store.Month(2026, 3);
    ASSERT_TRUE(month);
    ASSERT_EQ(month->size(), 2u);
    chi.id = 2;
    // The month list holds both kinds of check, with the chi-square test last because it is 60 s
    // later.
    EXPECT_EQ(month->back(), chi);
    EXPECT_EQ(store.Recent(Now.addSecs(120))->size(), 1u); // the trend shows daily checks only
}

// Dropping Audit makes the trail write fail, and then neither Kontrola nor Kontrola_Spektrum gains
// a row: a check and its entry are stored together or not at all.
TEST_F(CheckStoreTest, ACheckWhoseTrailEntryCannotBeWrittenIsNotStored) {
    ASSERT_TRUE(data2.exec(QStringLiteral("DROP TABLE Audit")));
    QString error;
    EXPECT_FALSE(store.Store(Daily(Now, CheckVerdict::Pass),
                             {Count(CheckCount::Kind::Source, 1, 1)}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("Kontrola")), 0);
    EXPECT_EQ(Rows(QStringLiteral("Kontrola_Spektrum")), 0);
    // Without a file nothing is stored either, and the worker is told why.
    Database closed;
    // This store is built on a closed Database and with no audit trail.
    CheckStore nowhere(closed);
    EXPECT_FALSE(nowhere.Store(Daily(Now, CheckVerdict::Pass), {}, &error));
    EXPECT_EQ(error, QStringLiteral("databáze výsledků není otevřena"));
    // On a closed file, today's check reads as Missing.
    EXPECT_EQ(nowhere.TodaysCheck(Now).status, CheckStore::Today::Status::Missing);
}

TEST_F(CheckStoreTest, TheTrendTakesTheLastNinetyDaysAndTheReportItsMonth) {
    // The window runs from midnight 89 calendar days before Now's date up to Now. The same clock
    // time 90 days back is excluded, and the last second of one month and the first minute of the
    // next fall into separate months.
    const QDateTime times[] = {
        Now.addDays(-90),                                // the 91st day back: left out
        QDateTime(Now.date().addDays(-89), QTime(0, 0)), // the first minute of the 90th
        QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)),
        QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
        Now,
    };
    for (const QDateTime& t : times)
        ASSERT_TRUE(store.Store(Daily(t, CheckVerdict::Pass), {}));
    const auto recent = store.Recent(Now);
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->size(), 4u);
    EXPECT_EQ(recent->front().time, times[1]);
    EXPECT_EQ(recent->back().time, Now);
    const auto march = store.Month(2026, 3);
    ASSERT_EQ(march->size(), 2u);
    EXPECT_EQ(march->front().time, times[3]);
    EXPECT_EQ(store.Month(2026, 2)->size(), 1u);
    // Month 13 gives no list at all rather than an empty one.
    EXPECT_FALSE(store.Month(2026, 13));
}

TEST_F(CheckStoreTest, TodaysLastDailyCheckDecidesWhetherItPassed) {
    using Status = CheckStore::Today::Status;
    EXPECT_EQ(store.TodaysCheck(Now).status, Status::Missing);
    ASSERT_TRUE(store.Store(Daily(Now.addDays(-1), CheckVerdict::Pass), {}));
    EXPECT_EQ(store.TodaysCheck(Now).status, Status::Missing); // yesterday's does not count

    // This check gets ID 2 because yesterday's check took ID 1.
    ASSERT_TRUE(store.Store(Daily(Now.addSecs(-3600), CheckVerdict::Fail), {}));
    CheckStore::Today today = store.TodaysCheck(Now);
    EXPECT_EQ(today.status, Status::Failed);
    ASSERT_TRUE(today.check);
    EXPECT_EQ(today.check->id, 2);

    // A pass half an hour later replaces the earlier fail, so today's latest daily check decides
    // the status.
    ASSERT_TRUE(store.Store(Daily(Now.addSecs(-1800), CheckVerdict::Pass), {}));
    today = store.TodaysCheck(Now);
    EXPECT_EQ(today.status, Status::Passed);
    EXPECT_EQ(today.check->id, 3);

    ASSERT_TRUE(store.Store(Daily(Now.addSecs(-60), CheckVerdict::NotJudged), {}));
    EXPECT_EQ(store.TodaysCheck(Now).status, Status::Failed); // without a reference: not passed

    CheckRow chi;
    chi.kind = CheckKind::ChiSquare;
    chi.time = Now;
    chi.overall = CheckVerdict::Pass;
    ASSERT_TRUE(store.Store(chi, {}));
    EXPECT_EQ(store.TodaysCheck(Now).status, Status::Failed); // a chi-square test is no daily check
}

TEST_F(CheckStoreTest, SettingTheReferenceLeavesItsTrailEntry) {
    // The exact string pins the key order, the number format and the "yyyy-MM-dd HH:mm:ss" form of
    // the reference time.
    ASSERT_TRUE(store.RecordReference(QcReference{812.5, Now, QStringLiteral("Cs-137 č. 42")}));
    EXPECT_EQ(Trail(),
              QStringList{QStringLiteral("Servisní technik|reference_nastavena|KONTROLA.CFG")});
    EXPECT_EQ(Details(1), QStringLiteral("{\"Reference_cetnost\":812.5,\"Reference_datum\":"
                                         "\"2026-03-14 10:00:00\",\"Reference_zdroj\":"
                                         "\"Cs-137 č. 42\"}"));
}

TEST_F(CheckStoreTest, AnOlderResultsFileGainsTheTablesAtStartUp) {
    // Both files are closed so the results file can be removed and rebuilt in the old layout.
    data1.close();
    data2.close();
    const QString results = path(DatabaseFiles::ResultsFile);
    ASSERT_TRUE(QFile::remove(results));
    {
        Database old;
        ASSERT_TRUE(old.open(results, Database::OpenMode::Create));
        ASSERT_TRUE(old.exec(QStringLiteral(
            "CREATE TABLE Result (ID INTEGER, Datum_Mereni TEXT, Uzivatel_M TEXT, Nazev_Kitu "
            "TEXT, Metoda INTEGER, Nuklid TEXT, Spod_1 REAL, Spod_2 REAL, Horn_1 REAL, Horn_2 "
            "REAL, Cistota REAL, Necistota REAL, Pozadi REAL)")));
        EXPECT_EQ(old.hasTable(QStringLiteral("Kontrola")), Database::TablePresence::Absent);
    }
    // Start-up on the old file adds both check tables, and an empty status list shows it told the
    // worker nothing.
    DatabaseFiles(services).StartUp(data1, data2);
    EXPECT_EQ(data2.hasTable(QStringLiteral("Kontrola")), Database::TablePresence::Present);
    EXPECT_EQ(data2.hasTable(QStringLiteral("Kontrola_Spektrum")),
              Database::TablePresence::Present);
    EXPECT_TRUE(
        store.Store(Daily(Now, CheckVerdict::Pass), {Count(CheckCount::Kind::Source, 1, 1)}));
    EXPECT_TRUE(status.messages.empty());
}
