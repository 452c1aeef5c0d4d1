#include "../helpers/ArchiveStation.h"
#include "QtPrint.h"
#include "TestServices.h"

#include "outbox/Outbox.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// A station's files as start-up leaves them, without an archive until Join() lays the outbox.
class OutboxTest : public ::testing::Test {
protected:
    void Join() {
        QString error;
        ASSERT_TRUE(Outbox::Prepare(station.data1.handle(), station.clock.now(), &error))
            << error.toStdString();
        ASSERT_TRUE(Outbox::Prepare(station.data2.handle(), station.clock.now(), &error))
            << error.toStdString();
    }
    std::vector<Outbox::Entry> Waiting(Database& db, int max = 1000, qint64 bytes = 1 << 30) {
        QString error;
        auto entries = Outbox::ReadWaiting(db.handle(), max, bytes, &error);
        EXPECT_TRUE(entries) << error.toStdString();
        return entries ? *entries : std::vector<Outbox::Entry>{};
    }
    static QString Action(const Outbox::Entry& entry) {
        return entry.trail.value(QStringLiteral("Akce")).toString();
    }

    TestFolder folder;
    ArchiveStation station{folder.folder.path()};
};

TEST_F(OutboxTest, WithoutAnArchiveTheFilesGainNothing) {
    ASSERT_TRUE(station.Store(1));
    ASSERT_TRUE(station.AddKit(QStringLiteral("MAA")));
    EXPECT_EQ(Outbox::IsPresent(station.data2.handle()), std::optional<bool>(false));
    EXPECT_EQ(Outbox::IsPresent(station.data1.handle()), std::optional<bool>(false));
}

TEST_F(OutboxTest, EveryTrailEntryQueuesItsEntryInTheSameTransaction) {
    Join();
    ASSERT_TRUE(station.Store(1));
    ASSERT_TRUE(station.AddKit(QStringLiteral("MAA")));
    ASSERT_TRUE(station.resultTrail.Record(QStringLiteral("prihlaseni"), QStringLiteral("Laborant"),
                                           QString()));
    // A change rolled back takes its entry with it.
    ASSERT_TRUE(station.data2.exec(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_TRUE(station.resultTrail.Append(QStringLiteral("prihlaseni"), QStringLiteral("X"), {}));
    ASSERT_TRUE(station.data2.exec(QStringLiteral("ROLLBACK")));

    const std::vector<Outbox::Entry> results = Waiting(station.data2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].number, 1);
    EXPECT_EQ(Action(results[0]), QStringLiteral("vysledek_ulozen"));
    EXPECT_TRUE(results[0].carriesResult);
    EXPECT_EQ(results[0].result.value(QStringLiteral("ID")).toInteger(), 1);
    ASSERT_EQ(results[0].spectra.size(), 6);
    EXPECT_EQ(results[0].spectra[0].toMap().value(QStringLiteral("Data")).toByteArray().size(),
              4096);
    EXPECT_EQ(Action(results[1]), QStringLiteral("prihlaseni"));
    EXPECT_FALSE(results[1].carriesResult);
    const std::vector<Outbox::Entry> kits = Waiting(station.data1);
    ASSERT_EQ(kits.size(), 1u);
    EXPECT_EQ(Action(kits[0]), QStringLiteral("kit_zalozen"));
}

TEST_F(OutboxTest, AResultDeletedBeforeDeliveryStillTravelsWhole) {
    Join();
    ASSERT_TRUE(station.Store(1));
    ASSERT_TRUE(station.Delete(1));
    ASSERT_EQ(station.Count(QStringLiteral("SELECT count(*) FROM Spektrum")), 0);
    const std::vector<Outbox::Entry> entries = Waiting(station.data2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].resultMissing);
    EXPECT_EQ(entries[0].spectra.size(), 6);
    EXPECT_EQ(Action(entries[1]), QStringLiteral("vysledek_zrusen"));
    EXPECT_FALSE(entries[1].carriesResult);
}

TEST_F(OutboxTest, JoiningQueuesTheHistoryOnceInItsOrder) {
    // Before the archive: a result without a trail entry (an older build), results with theirs,
    // one of them deleted and its ID given again.
    ASSERT_TRUE(station.data2.exec(
        QStringLiteral("INSERT INTO Result (ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, Metoda) "
                       "VALUES (50, '2020-01-01 10:00:00', 'Stará', ' MAA', 1)")));
    ASSERT_TRUE(station.Store(1)); // ID 51
    ASSERT_TRUE(station.Store(2)); // ID 52
    ASSERT_TRUE(station.Delete(52));
    ASSERT_TRUE(station.Store(3)); // ID 52 again, another time of measurement
    ASSERT_TRUE(station.AddKit(QStringLiteral("MAA")));
    Join();
    Join(); // a second start adds nothing

    const std::vector<Outbox::Entry> entries = Waiting(station.data2);
    ASSERT_EQ(entries.size(), 5u);
    // The trail in its order, each stored result with its own row ...
    EXPECT_EQ(Action(entries[0]), QStringLiteral("vysledek_ulozen"));
    EXPECT_EQ(entries[0].result.value(QStringLiteral("ID")).toInteger(), 51);
    EXPECT_EQ(Action(entries[1]), QStringLiteral("vysledek_ulozen"));
    EXPECT_FALSE(entries[1].carriesResult) << "the row it recorded is gone";
    EXPECT_EQ(Action(entries[2]), QStringLiteral("vysledek_zrusen"));
    EXPECT_EQ(Action(entries[3]), QStringLiteral("vysledek_ulozen"));
    EXPECT_EQ(entries[3].result.value(QStringLiteral("Spod_1")).toDouble(), 13.25);
    EXPECT_EQ(entries[3].spectra.size(), 6);
    // ... then the result no trail entry recorded.
    EXPECT_TRUE(entries[4].trail.isEmpty());
    EXPECT_EQ(entries[4].result.value(QStringLiteral("ID")).toInteger(), 50);
    EXPECT_EQ(Waiting(station.data1).size(), 1u);
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].number, qint64(i + 1));
}

TEST_F(OutboxTest, DeliveredEntriesDropTheirCopyAndCanBeSentAgainFromTheRows) {
    Join();
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(station.Store(n));
    // A batch holds at least one entry, and no more than it may.
    EXPECT_EQ(Waiting(station.data2, 2).size(), 2u);
    EXPECT_EQ(Waiting(station.data2, 10, 1).size(), 1u);

    QString error;
    ASSERT_TRUE(Outbox::MarkDelivered(station.data2.handle(), 2, station.clock.now(), &error));
    EXPECT_EQ(station.Count(QStringLiteral("SELECT count(*) FROM Odchozi WHERE Data IS NOT NULL")),
              1);
    ASSERT_EQ(Waiting(station.data2).size(), 1u);
    EXPECT_EQ(Outbox::CountWaiting(station.data2.handle(), &error)->count, 1);

    // The archive lost entry 2 (restored from an older backup): it goes again, read from the
    // row; one whose row was deleted meanwhile goes as missing.
    ASSERT_TRUE(station.Delete(1));
    ASSERT_TRUE(Outbox::SendAgainAfter(station.data2.handle(), 0, &error));
    const std::vector<Outbox::Entry> again = Waiting(station.data2);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_TRUE(again[0].resultMissing);
    EXPECT_FALSE(again[1].resultMissing);
    EXPECT_EQ(again[1].spectra.size(), 6);
    EXPECT_EQ(again[1].result, Waiting(station.data2)[1].result);
}

} // namespace
