/*
 * Tests the store that writes measured results into the results database, each test on a fresh
 * database made by the program's own creation and upgrade. Rows go in through ResultStore and are
 * read back with plain SQL on the same connection, so the tests see exactly what the table holds.
 * They cover the round trip of every column, new IDs as the largest usable ID plus one, refusal
 * past the column's range, spectra kept with their own result, failures that change nothing,
 * retries that store once, a closed database, and a row at a limit judged the same stored as live.
 */
#include "measurement/ResultStore.h"

#include "measurement/ResultPresentation.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "records/AuditTrail.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"

#include "TestServices.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A results database made by the program's own creation and upgrade, held open as Data2 is.
class ResultStoreTest : public ServicesTest {
protected:
    // data1 is never opened, so only data2 is set up here. Tests that add rows with exec start
    // from the tables the creation and upgrade leave.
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
    // IDs in insertion order (rowid), not sorted, so a test can check both which IDs exist and the
    // order they were written in.
    std::vector<int> ids() {
        std::vector<int> list;
        QSqlQuery q(data2.handle());
        q.exec(QStringLiteral("SELECT ID FROM Result ORDER BY rowid"));
        while (q.next())
            list.push_back(q.value(0).toInt());
        return list;
    }
    // Every row as the results list reads it.
    std::vector<ResultRecord> readBack() {
        std::vector<ResultRecord> rows;
        QSqlQuery q(data2.handle());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, Metoda, Nuklid, Spod_1, Spod_2, "
            "Spod_3, Horn_1, Horn_2, Horn_3, Cistota, Necistota, Par_1, Par_2, Pozadi FROM Result "
            "ORDER BY rowid")));
        while (q.next()) {
            ResultRecord back;
            back.ID = q.value(0).toInt();
            back.Datum_Mereni = Database::DateTimeFromText(q.value(1).toString());
            back.Uzivatel_M = q.value(2).toString();
            back.Nazev_Kitu = q.value(3).toString();
            back.Metoda = q.value(4).toInt();
            back.Nuklid = q.value(5).toString();
            // The pointers follow the SELECT's column order from Spod_1 to Pozadi, so column 6 + i
            // fills floats[i]. Changing either list alone would shift every value.
            float* floats[] = {&back.Spod_1, &back.Spod_2, &back.Spod_3,  &back.Horn_1,
                               &back.Horn_2, &back.Horn_3, &back.Cistota, &back.Necistota,
                               &back.Par_1,  &back.Par_2,  &back.Pozadi};
            for (int i = 0; i < 11; ++i)
                *floats[i] = float(q.value(6 + i).toDouble());
            rows.push_back(back);
        }
        return rows;
    }
    // The leading spaces in Nazev_Kitu and Nuklid and the negative Horn_2 are stored and read back
    // unchanged, as the round-trip test's equality requires.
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

    // data2 is declared before store, so it exists when store binds to it.
    Database data2;
    ResultStore store{data2};
};

} // namespace

TEST_F(ResultStoreTest, StoresEveryColumnAndReadsBackTheSameValues) {
    ResultRecord row = Sample();
    QString error;
    ASSERT_TRUE(store.Store(row, false, &error)) << error.toStdString();
    // In the fresh table the largest ID is absent, so the first new ID is 1.
    EXPECT_EQ(row.ID, 1); // the first result ever stored

    const std::vector<ResultRecord> rows = readBack();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], row);
}

TEST_F(ResultStoreTest, NewIdIsTheLargestOfTheWholeTablePlusOne) {
    // IDs go in out of order, so the expected 8 can only come from the largest ID (7), not from
    // the last one written (5).
    for (int id : {3, 7, 5})
        exec(QStringLiteral("INSERT INTO Result (ID, Datum_Mereni) VALUES (%1, '2001-01-01')")
                 .arg(id));
    ResultRecord row = Sample();
    ASSERT_TRUE(store.Store(row, false, nullptr));
    EXPECT_EQ(row.ID, 8);
    ResultRecord next = Sample();
    // One minute later, so the second store writes a row of its own and gets ID 9.
    next.Datum_Mereni = next.Datum_Mereni.addSecs(60);
    ASSERT_TRUE(store.Store(next, false, nullptr));
    EXPECT_EQ(ids(), (std::vector<int>{3, 7, 5, 8, 9}));
}

// A row whose ID is a text, a number beyond the column's range or a fraction never lends its
// number to a new result, and storing never removes another result's spectra: the new ID is
// the largest usable one + 1, and past the column's range the result is refused in words.
TEST_F(ResultStoreTest, ForeignIdsAreNeverGivenAgainAndNoOtherSpectraAreRemoved) {
    AuditTrail audit(data2, services);
    ResultStore audited(data2, &audit);
    StoredCount count;
    count.spectrum.assign(1025, 7);
    // Each case puts one odd ID beside ID 1. A text, a number past int32, a fraction and a blob
    // are all skipped. -3 is usable but smaller than 1, so in every case the new ID is 1 + 1 = 2.
    const struct {
        const char* other;
        int32_t next;
    } cases[] = {
        {"'x12'", 2}, {"1e10", 2}, {"2147483648", 2}, {"7.5", 2}, {"-3", 2}, {"X'00'", 2},
    };
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        // Both tables are emptied so each case starts with only result 1 and its two spectra.
        exec(QStringLiteral("DELETE FROM Result"));
        exec(QStringLiteral("DELETE FROM Spektrum"));
        exec(QStringLiteral("INSERT INTO Result (ID, Datum_Mereni) VALUES (1, '2001-01-01')"));
        exec(QStringLiteral("INSERT INTO Result (ID, Datum_Mereni) VALUES (%1, '2001-01-02')")
                 .arg(QLatin1String(c.other)));
        exec(QStringLiteral("INSERT INTO Spektrum (ID_Vysledku, Poradi, Druh) VALUES (1, 1, "
                            "'frakce'), (1, 2, 'pozadi')"));
        ResultRecord row = Sample();
        // Each case's row has a time one second later than the last, so no two stored rows are
        // equal.
        row.Datum_Mereni = row.Datum_Mereni.addSecs(++stored);
        QString error;
        ASSERT_TRUE(audited.Store(row, {count}, false, &error)) << error.toStdString();
        EXPECT_EQ(row.ID, c.next);
        QSqlQuery q(data2.handle());
        ASSERT_TRUE(q.exec(QStringLiteral(
            "SELECT ID_Vysledku, count(*) FROM Spektrum GROUP BY ID_Vysledku ORDER BY 1")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        // Storing the new result must not touch spectra whose ID_Vysledku is 1.
        EXPECT_EQ(q.value(1).toInt(), 2) << "result 1 keeps its spectra";
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.next);
        EXPECT_EQ(q.value(1).toInt(), 1);
        q.finish();
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Objekt FROM Audit ORDER BY Poradi DESC")) &&
                    q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Result ID=%1").arg(c.next));
    }

    // The column's last number is taken: refused in words, nothing stored.
    exec(QStringLiteral("INSERT INTO Result (ID) VALUES (2147483647)"));
    // 2147483647 is now the largest usable ID, so the new ID would be 2147483648, which does not
    // fit the column.
    const std::vector<int> before = ids();
    ResultRecord row = Sample();
    QString error;
    EXPECT_FALSE(audited.Store(row, {count}, false, &error));
    EXPECT_EQ(error, QStringLiteral("nové ID by překročilo největší povolené 2147483647"));
    // The message must fit the 60 characters the result prompt shows.
    EXPECT_LE(error.size(), 60) << "the result prompt shows 60 characters of it";
    EXPECT_EQ(ids(), before);

    // Spectra are stored only under an ID that the new row alone carries.
    exec(QStringLiteral("INSERT INTO Result (ID) VALUES (40), (40)"));
    exec(QStringLiteral(
        "INSERT INTO Spektrum (ID_Vysledku, Poradi, Druh) VALUES (40, 1, 'frakce')"));
    QString engineError;
    // Two rows already carry ID 40, so Insert refuses and the spectrum stored under 40 before
    // stays the only one.
    EXPECT_FALSE(StoredSpectra::Insert(data2.handle(), 40, {count}, &engineError));
    QSqlQuery q(data2.handle());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM Spektrum WHERE ID_Vysledku = 40")) &&
                q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// A store that failed leaves the table as it was; the next attempt stores the row once, also
// when an earlier attempt did reach the table after all.
TEST_F(ResultStoreTest, FailedStoreChangesNothingAndARetryStoresOnce) {
    exec(QStringLiteral("INSERT INTO Result (ID) VALUES (4)"));
    // With the table renamed, the store's writes to Result fail.
    exec(QStringLiteral("ALTER TABLE Result RENAME TO Result_away"));
    ResultRecord row = Sample();
    QString error;
    EXPECT_FALSE(store.Store(row, false, &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed store leaves the row's ID at 0.
    EXPECT_EQ(row.ID, 0);
    exec(QStringLiteral("ALTER TABLE Result_away RENAME TO Result"));
    EXPECT_EQ(ids(), (std::vector<int>{4}));

    // The third argument is true here. The first call stores a new row with ID 5, the largest (4)
    // plus one.
    ASSERT_TRUE(store.Store(row, true, &error)) << error.toStdString();
    EXPECT_EQ(row.ID, 5);
    ResultRecord again = Sample();
    // An identical row with the third argument true gets the stored row's ID 5 back and is not
    // written a second time, as ids() shows.
    ASSERT_TRUE(store.Store(again, true, &error));
    EXPECT_EQ(again.ID, 5);
    EXPECT_EQ(ids(), (std::vector<int>{4, 5}));
}

TEST_F(ResultStoreTest, ClosedDatabaseIsAFailureNotASilentLoss) {
    // After close, Store must return false and fill in the error, not report success.
    data2.close();
    ResultRecord row = Sample();
    QString error;
    EXPECT_FALSE(store.Store(row, false, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A row stored at the limit is judged again on its stored rates exactly as the live window
// judged it: shares divided by the unrounded sum (a sum rounded to single showed 95.00).
TEST_F(ResultStoreTest, StoredRowAtTheLimitIsJudgedAsLive) {
    // The English locale gives a decimal point, so the deciding text compares as "94.99".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        int code;
        MethodCatalogue::Rates rates;
        float cistota;
        float necistota;
        const char* deciding;
    } cases[] = {
        {1, {6.5f, 0, 0, 123.37f, 0, 0}, 94.995f, 0, "94.99"},
        {2, {123.37f, 0, 0, 6.5f, 0, 0}, 0, 94.995f, "94.99"},
        {4, {13.51f, 100, 0, 256.42f, 0, 0}, 95, 0, "94.99"},
        {12, {6.5f, 123.37f, 0, 0, 0, 0}, 94.995f, 0, "94.99"},
    };
    for (const auto& c : cases) {
        ResultRecord row = Sample();
        row.Metoda = c.code;
        row.Spod_1 = c.rates.Spod_1;
        row.Spod_2 = c.rates.Spod_2;
        row.Spod_3 = c.rates.Spod_3;
        row.Horn_1 = c.rates.Horn_1;
        row.Horn_2 = c.rates.Horn_2;
        row.Horn_3 = c.rates.Horn_3;
        row.Cistota = c.cistota;
        row.Necistota = c.necistota;
        ASSERT_TRUE(store.Store(row, false, nullptr));
    }
    const std::vector<ResultRecord> rows = readBack();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].code);
        const auto& c = cases[i];
        // Case 1: 6.5 + 123.37 = 129.87, and 123.37 / 129.87 is about 0.949950, right at the
        // 94.995 limit. Whether the sum is rounded to single or not decides what is shown, so live
        // and stored must divide by the same unrounded sum.
        const ResultPresentation live = ResultPresentation::Live(
            c.code, c.rates, c.cistota, c.necistota, rows[i].Nazev_Kitu, english);
        const ResultPresentation stored = ResultPresentation::Stored(rows[i], english);
        // Both windows must show the same deciding text and the same verdict for every case.
        EXPECT_EQ(live.text(QStringLiteral("Label2_2")), QString::fromLatin1(c.deciding));
        EXPECT_EQ(stored.text(QStringLiteral("Label2_2")), QString::fromLatin1(c.deciding));
        EXPECT_EQ(stored.evaluation.verdict, live.evaluation.verdict);
    }
}
