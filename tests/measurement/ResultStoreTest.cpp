#include "measurement/ResultStore.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"

#include "FakeDialogs.h"
#include "VirtualClock.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A results database made by the program's own creation and upgrade, held open as Data2 is.
class ResultStoreTest : public ::testing::Test {
protected:
    ResultStoreTest() {
        Database data1;
        DatabaseFiles files(services);
        files.CreateResultsDatabase(data2);
        files.UpgradeDatabases(data1, data2);
        EXPECT_TRUE(data2.isOpen());
    }

    void exec(const QString& statement) {
        QString error;
        ASSERT_TRUE(data2.exec(statement, &error)) << error.toStdString();
    }
    std::vector<int> ids() {
        std::vector<int> list;
        QSqlQuery q(data2.handle());
        q.exec(QStringLiteral("SELECT ID FROM Result ORDER BY rowid"));
        while (q.next())
            list.push_back(q.value(0).toInt());
        return list;
    }
    static ResultRecord Sample() {
        ResultRecord row;
        row.Datum_Mereni = QDateTime(QDate(2026, 3, 14), QTime(9, 41, 7));
        row.Uzivatel_M = QString::fromUtf8("Novák");
        row.Nazev_Kitu = QString::fromUtf8(" Pertechnetát");
        row.Metoda = 10;
        row.Nuklid = QStringLiteral(" Tc-99m");
        row.Spod_1 = 5.25f;
        row.Spod_2 = 90.1f;
        row.Spod_3 = 97;
        row.Horn_1 = 95;
        row.Horn_2 = -1.5f;
        row.Horn_3 = 3;
        row.Cistota = 82;
        row.Necistota = 1;
        row.Par_1 = 2;
        row.Par_2 = 3.5f;
        row.Pozadi = 0.37f;
        return row;
    }

    QTemporaryDir folder;
    AppState state;
    VirtualClock clock;
    FakeDialogs dialogs{state.shell};
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
    Database data2;
    ResultStore store{data2};
};

} // namespace

TEST_F(ResultStoreTest, StoresEveryColumnAndReadsBackTheSameValues) {
    ResultRecord row = Sample();
    QString error;
    ASSERT_TRUE(store.Store(row, false, &error)) << error.toStdString();
    EXPECT_EQ(row.ID, 1); // the first result ever stored

    QSqlQuery q(data2.handle());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, Metoda, Nuklid, Spod_1, Spod_2, "
        "Spod_3, Horn_1, Horn_2, Horn_3, Cistota, Necistota, Par_1, Par_2, Pozadi FROM Result")));
    ASSERT_TRUE(q.next());
    ResultRecord back;
    back.ID = q.value(0).toInt();
    back.Datum_Mereni = Database::DateTimeFromText(q.value(1).toString());
    back.Uzivatel_M = q.value(2).toString();
    back.Nazev_Kitu = q.value(3).toString();
    back.Metoda = q.value(4).toInt();
    back.Nuklid = q.value(5).toString();
    float* floats[] = {&back.Spod_1, &back.Spod_2, &back.Spod_3,  &back.Horn_1,
                       &back.Horn_2, &back.Horn_3, &back.Cistota, &back.Necistota,
                       &back.Par_1,  &back.Par_2,  &back.Pozadi};
    for (int i = 0; i < 11; ++i)
        *floats[i] = float(q.value(6 + i).toDouble());
    EXPECT_EQ(back, row);
    EXPECT_FALSE(q.next());
}

TEST_F(ResultStoreTest, NewIdIsTheLargestOfTheWholeTablePlusOne) {
    for (int id : {3, 7, 5})
        exec(QStringLiteral("INSERT INTO Result (ID, Datum_Mereni) VALUES (%1, '2001-01-01')")
                 .arg(id));
    ResultRecord row = Sample();
    ASSERT_TRUE(store.Store(row, false, nullptr));
    EXPECT_EQ(row.ID, 8);
    ResultRecord next = Sample();
    next.Datum_Mereni = next.Datum_Mereni.addSecs(60);
    ASSERT_TRUE(store.Store(next, false, nullptr));
    EXPECT_EQ(ids(), (std::vector<int>{3, 7, 5, 8, 9}));
}

// A store that failed leaves the table as it was; the next attempt stores the row once, also
// when an earlier attempt did reach the table after all.
TEST_F(ResultStoreTest, FailedStoreChangesNothingAndARetryStoresOnce) {
    exec(QStringLiteral("INSERT INTO Result (ID) VALUES (4)"));
    exec(QStringLiteral("ALTER TABLE Result RENAME TO Result_away"));
    ResultRecord row = Sample();
    QString error;
    EXPECT_FALSE(store.Store(row, false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(row.ID, 0);
    exec(QStringLiteral("ALTER TABLE Result_away RENAME TO Result"));
    EXPECT_EQ(ids(), (std::vector<int>{4}));

    ASSERT_TRUE(store.Store(row, true, &error)) << error.toStdString();
    EXPECT_EQ(row.ID, 5);
    ResultRecord again = Sample();
    ASSERT_TRUE(store.Store(again, true, &error));
    EXPECT_EQ(again.ID, 5);
    EXPECT_EQ(ids(), (std::vector<int>{4, 5}));
}

TEST_F(ResultStoreTest, ClosedDatabaseIsAFailureNotASilentLoss) {
    data2.close();
    ResultRecord row = Sample();
    QString error;
    EXPECT_FALSE(store.Store(row, false, &error));
    EXPECT_FALSE(error.isEmpty());
}
