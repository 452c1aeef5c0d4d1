/*
 * Tests ResultsList, with ResultsSelection and ResultsQuery, on the fixture's data2 database. It
 * covers which rows a day, a date range or a set of kits brings and in what order, how each column
 * is shown as text, and how a touched row becomes state.measurement.CurrentResult. It also covers
 * how Delete prompts, deletes and reloads. Rows are stored through ArchiveFixture's Store helpers
 * and read back through the list's grid, whose data rows are counted from 1 and whose column 0
 * holds the ID. The later blocks check block-wise reading of long lists and the query plan of the
 * kit count.
 */
#include "ArchiveFixture.h"

#include "archive/ResultsList.h"
#include "archive/ResultsQuery.h"
#include "archive/ResultsSelection.h"

namespace {

class ResultsListTest : public ArchiveFixture {
protected:
    // Each code the list passes to its show callback is appended to shown, so a test can check
    // what Info displayed.
    ResultsListTest() : list(services, data2, [this](int code) { shown.push_back(code); }) {}

    // The hidden ID column of every data row, in list order.
    QStringList Ids() const {
        QStringList ids;
        for (int r = 1; r <= list.grid().gridRows(); ++r)
            ids << list.grid().cell(r, 0);
        return ids;
    }
    // Loads the range returned by Ok, with mode 1 and the ticked kits. Ok may already have moved
    // the days into their months.
    bool Apply(ResultsSelection& selection) {
        const ResultsSelection::Range range = selection.Ok();
        return list.LoadResultsList(1, range.from, range.to, range.kits);
    }

    std::vector<int> shown;
    ResultsList list;
};

// The single row of 17 question marks the grid shows when a load finds no result.
const QStringList Placeholder(17, QStringLiteral("?"));

TEST_F(ResultsListTest, TodayInOrderOfId) {
    // IDs are stored out of order, with times just inside and just outside the fixture's day. Only
    // the four inside that day are expected.
    Store(5, "2026-03-14 08:00:00");
    Store(3, "2026-03-14 12:00:00");
    Store(4, "2026-03-14 00:00:00");
    Store(9, "2026-03-13 23:59:59");
    Store(8, "2026-03-15 00:00:00");
    Store(6, "2026-03-14 23:59:59");
    ASSERT_TRUE(list.LoadToday());
    // The list is ordered by ID, not by time: ID 3 was measured latest, yet it comes first.
    EXPECT_EQ(Ids(), QStringList({"3", "4", "5", "6"}));
    EXPECT_EQ(list.grid().recordCount(), 4);
    // After a load, the current cell is the time column of the first data row.
    EXPECT_EQ(std::pair(list.currentRow(), list.currentColumn()), std::pair(1, 1));
}

TEST_F(ResultsListTest, EveryColumnInTableOrderAsText) {
    StoredResult r;
    r.id = 12;
    r.when = "2026-03-14 09:05:07";
    r.kit = " Pyrofosfát";
    r.method = 3;
    r.spod1 = 1.5f;
    r.spod2 = 2.25f;
    r.horn1 = 3;
    r.horn2 = 4;
    r.spod3 = 5;
    r.horn3 = 6;
    r.cistota = 95.5f;
    r.necistota = 2;
    r.pozadi = 0.125f;
    Store(r);
    ASSERT_TRUE(list.LoadToday());
    // Every one of the 17 columns comes back as text in table order. Decimals use a comma, and the
    // time is written day first with seconds. Fields not set on StoredResult show the helper's
    // defaults.
    EXPECT_EQ(list.grid().rowCells(1),
              QStringList({"12", "14.03.2026 09:05:07", "Laborant", " Pyrofosfát", "3", " Tc-99m",
                           "1,5", "2,25", "3", "4", "95,5", "2", "0,125", "0", "0", "5", "6"}));
    EXPECT_EQ(list.grid().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Čas měření"));
}

TEST_F(ResultsListTest, EmptyValuesShowAQuestionMark) {
    Store(1, "2026-03-14 09:00:00");
    // These NULLs must show as "?"; as the row above shows, column 15 holds Spod_3.
    QSqlQuery(data2.handle()).exec("UPDATE Result SET Spod_3 = NULL, Horn_3 = NULL, Par_1 = NULL");
    ASSERT_TRUE(list.LoadToday());
    EXPECT_EQ(list.grid().cell(1, 15), QStringLiteral("?"));
    EXPECT_EQ(list.grid().cell(1, 13), QStringLiteral("?"));
}

TEST_F(ResultsListTest, DateRangeWithTheDayBroughtWithinItsMonth) {
    Store(1, "2026-04-29 23:59:59");
    Store(2, "2026-04-30 00:00:00");
    Store(3, "2026-05-31 10:00:00");
    Store(4, "2027-02-28 23:59:59");
    Store(5, "2027-03-01 00:00:00");
    ResultsSelection selection(QDate(2026, 3, 14), {});
    // Start 31.4.2026, end 31.2.2027: shown and used as 30.4. and 28.2.
    auto set = [&selection](int field, int value) {
        while (selection.field(field) < value)
            selection.Press(2 * field);
        while (selection.field(field) > value)
            selection.Press(2 * field + 1);
    };
    set(0, 31), set(1, 4), set(2, 2026), set(3, 31), set(4, 2), set(5, 2027);
    // Ok brings each day within its month, giving the 30th as the start day and the 28th as the
    // end day. The end includes its last second, so IDs 2, 3 and 4 are listed but not 1 or 5.
    ASSERT_TRUE(Apply(selection));
    EXPECT_EQ(selection.field(0), 30);
    EXPECT_EQ(selection.field(3), 28);
    EXPECT_EQ(Ids(), QStringList({"2", "3", "4"}));

    // 29.2. of a year that is not a leap year is the 28th at both ends; 2028 keeps the 29th.
    set(0, 29), set(1, 2), set(2, 2027), set(3, 29), set(4, 2), set(5, 2027);
    selection.Ok();
    EXPECT_EQ(std::pair(selection.field(0), selection.field(3)), std::pair(28, 28));
    set(0, 31), set(1, 2), set(2, 2028), set(5, 2028), set(3, 31);
    selection.Ok();
    // In a leap year, the 31st of February becomes the 29th at both ends.
    EXPECT_EQ(std::pair(selection.field(0), selection.field(3)), std::pair(29, 29));
}

TEST_F(ResultsListTest, ArrowsStopAtTheirLimits) {
    ResultsSelection selection(QDate(2026, 12, 31), {});
    // Pressing up at a field's highest value leaves it unchanged; it does not wrap.
    selection.Press(0); // day 31 up
    selection.Press(2); // month 12 up
    EXPECT_EQ(std::pair(selection.field(0), selection.field(1)), std::pair(31, 12));
    for (int i = 0; i < 60; ++i)
        selection.Press(5); // year down
    // Sixty presses from either side reach a limit, which shows years are held between 2000 and
    // 2050.
    EXPECT_EQ(selection.field(2), 2000);
    for (int i = 0; i < 60; ++i)
        selection.Press(4);
    EXPECT_EQ(selection.field(2), 2050);
    for (int i = 0; i < 40; ++i)
        selection.Press(7), selection.Press(9);
    EXPECT_EQ(std::pair(selection.field(3), selection.field(4)), std::pair(1, 1));
    // The day limit does not depend on the month until "Ok".
    for (int i = 0; i < 40; ++i)
        selection.Press(6);
    selection.Press(8);
    // Forty upward presses take the end day from 1 to 31. One more press moves the month to 2
    // while the day stays 31.
    EXPECT_EQ(std::pair(selection.field(3), selection.field(4)), std::pair(31, 2));
}

TEST_F(ResultsListTest, SeveralKitsTickedWithinTheRange) {
    Store(1, "2026-03-10 09:00:00", " MAA");
    Store(2, "2026-03-10 10:00:00", " DTPA");
    Store(3, "2026-03-10 11:00:00", " Pyrofosfát");
    Store(4, "2026-03-12 09:00:00", " MAA 2");
    Store(5, "2026-02-01 09:00:00", " MAA");
    // Both ends start at the given day, and the start day is then lowered to the 1st. The kit
    // names are given without the leading space that stored names carry.
    ResultsSelection selection(QDate(2026, 3, 14), {"MAA", "DTPA", "Pyrofosfát"});
    while (selection.field(0) > 1)
        selection.Press(1);
    selection.setTicked(0, true);
    selection.setTicked(1, true);
    ASSERT_TRUE(Apply(selection));
    // Ticked MAA also matches " MAA 2". Result 3 is not ticked, and result 5 falls outside the
    // range.
    EXPECT_EQ(Ids(), QStringList({"1", "2", "4"}));

    // Nothing ticked: every kit.
    selection.setTicked(0, false);
    selection.setTicked(1, false);
    ASSERT_TRUE(Apply(selection));
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3", "4"}));
}

TEST_F(ResultsListTest, KitNamesWithQuotesAndWildcardsMatchOnlyThemselves) {
    // Each name holds a LIKE wildcard, a quote, a statement end or a backslash. Its decoy is what
    // would also be matched if those characters were taken as SQL instead of as text.
    const QStringList names = {"50% MAA", "A_B", "O'Neil", "x\"y; --", "back\\slash"};
    const QStringList decoys = {"500 MAA", "AxB", "ONeil", "x\"y", "backslash"};
    int id = 0;
    for (int i = 0; i < names.size(); ++i) {
        Store(++id, "2026-03-14 09:00:00", u' ' + names[i]);
        Store(++id, "2026-03-14 10:00:00", u' ' + decoys[i]);
    }
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        ResultsSelection selection(QDate(2026, 3, 14), names);
        selection.setTicked(i, true);
        ASSERT_TRUE(Apply(selection));
        // Names are stored at odd IDs and decoys at even ones, so name i must bring ID 2*i+1
        // alone.
        EXPECT_EQ(Ids(), QStringList({QString::number(2 * i + 1)}));
    }
    // All ten rows still exist, so no name was run as part of a statement.
    EXPECT_EQ(StoredCount(), 10);
}

TEST_F(ResultsListTest, StartAfterEndGivesThePlaceholderRow) {
    Store(1, "2026-03-14 09:00:00");
    // The start lies one day after the end, so the load succeeds but finds nothing.
    ASSERT_TRUE(list.LoadResultsList(1, QDateTime(QDate(2026, 3, 15), QTime()),
                                     QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59))));
    EXPECT_EQ(list.grid().recordCount(), 0);
    EXPECT_EQ(list.grid().gridRows(), 1);
    EXPECT_EQ(list.grid().rowCells(1), Placeholder);

    // Picking, "Info" and "Zruš" on it change nothing in the database.
    state.measurement.CurrentResult.Metoda = 4;
    list.CellClicked(1, 1);
    list.Delete();
    list.Info();
    EXPECT_EQ(shown, std::vector<int>({4}));
    EXPECT_EQ(StoredCount(), 1);
}

TEST_F(ResultsListTest, MidnightShowsTheDateAloneAndIsStillPicked) {
    Store(1, "2026-03-14 09:00:00");
    Store(2, "2026-03-14 00:00:00");
    ASSERT_TRUE(list.LoadToday());
    // A time of exactly midnight is shown as the date alone, yet picking the row gives the full
    // date and time.
    EXPECT_EQ(list.grid().cell(2, 1), QStringLiteral("14.03.2026"));
    list.CellClicked(2, 1);
    EXPECT_EQ(state.measurement.CurrentResult.ID, 2);
    EXPECT_EQ(state.measurement.CurrentResult.Datum_Mereni,
              QDateTime(QDate(2026, 3, 14), QTime(0, 0)));
}

TEST_F(ResultsListTest, TwoResultsOfOneSecondAreEachPickedRight) {
    StoredResult a;
    a.id = 1;
    a.when = "2026-03-14 09:00:00";
    a.kit = " MAA";
    a.spod1 = 11;
    // b copies a, so both share one second; only the ID, kit, method and spod1 tell them apart.
    StoredResult b = a;
    b.id = 2;
    b.kit = " DTPA";
    b.method = 7;
    b.spod1 = 22;
    Store(a);
    Store(b);
    ASSERT_TRUE(list.LoadToday());
    // A cell in any column picks the result of its whole row.
    list.CellClicked(2, 3);
    EXPECT_EQ(state.measurement.CurrentResult.ID, 2);
    EXPECT_EQ(state.measurement.CurrentResult.Nazev_Kitu, QStringLiteral(" DTPA"));
    EXPECT_EQ(state.measurement.CurrentResult.Metoda, 7);
    EXPECT_FLOAT_EQ(state.measurement.CurrentResult.Spod_1, 22);
    list.CellClicked(1, 1);
    EXPECT_EQ(state.measurement.CurrentResult.ID, 1);
    EXPECT_FLOAT_EQ(state.measurement.CurrentResult.Spod_1, 11);
}

TEST_F(ResultsListTest, APickedNullKeepsThePreviousValue) {
    Store(1, "2026-03-14 09:00:00");
    // A NULL in the picked row leaves that field of CurrentResult as it was.
    QSqlQuery(data2.handle()).exec("UPDATE Result SET Spod_3 = NULL");
    state.measurement.CurrentResult.Spod_3 = 42;
    ASSERT_TRUE(list.LoadToday());
    list.CellClicked(1, 1);
    EXPECT_EQ(state.measurement.CurrentResult.ID, 1);
    EXPECT_FLOAT_EQ(state.measurement.CurrentResult.Spod_3, 42);
}

TEST_F(ResultsListTest, InfoShowsTheCurrentResultWithItsRowPainted) {
    Store(1, "2026-03-14 09:00:00");
    Store(2, "2026-03-14 10:00:00");
    ResultsList* self = nullptr;
    int paintedWhileShown = -1;
    int shownCode = -1;
    // The callback reads the painted row while the result is being shown, through self, which is
    // set once info exists.
    ResultsList info(services, data2, [&](int code) {
        shownCode = code;
        paintedWhileShown = self->grid().paintedRow();
    });
    self = &info;
    ASSERT_TRUE(info.LoadToday());
    info.CellClicked(2, 1);
    state.measurement.CurrentResult.Metoda = 5;
    info.Info();
    EXPECT_EQ(shownCode, 5);
    EXPECT_EQ(paintedWhileShown, 2);
    // Once the callback returns, no row is painted any more.
    EXPECT_EQ(info.grid().paintedRow(), 0);
    EXPECT_EQ(info.grid().data(info.grid().index(1, 1), Qt::BackgroundRole).value<QColor>(),
              QColor(192, 255, 192));
}

TEST_F(ResultsListTest, DeletionAsksThenShowsTheWholeArchive) {
    Store(1, "2026-03-12 09:00:00");
    Store(2, "2026-03-14 09:00:00");
    Store(3, "2026-03-14 11:00:00", " DTPA");
    Store(4, "2026-03-13 09:00:00");
    ASSERT_TRUE(list.LoadToday());
    list.CellClicked(1, 1);

    // "Ne": nothing happens.
    dialogs.expectPrompt(2, QStringLiteral("Měřeno : 14.03.2026 09:00:00\r\nMěřil : Laborant"));
    list.Delete();
    EXPECT_EQ(StoredCount(), 4);
    // Only the two results of the fixture's day are listed.
    EXPECT_EQ(Ids(), QStringList({"2", "3"}));

    // Button 1 confirms, and Delete removes the first listed row, ID 2.
    dialogs.expectPrompt(1);
    list.Delete();
    const auto& prompt = dialogs.seen.back().promptRequest;
    EXPECT_EQ(prompt.title, QStringLiteral("Zrušení záznamu Výsledku Měření z databáze"));
    EXPECT_EQ(prompt.text, QStringLiteral("Chcete zrušit záznam \r\n\r\nMěřeno : 14.03.2026 "
                                          "09:00:00\r\nMěřil : Laborant\r\nMetoda : ") +
                               state.MethodNames[1]);
    EXPECT_EQ(std::pair(prompt.button1, prompt.button2),
              std::pair(QStringLiteral("Ano"), QStringLiteral("Ne")));
    // Because a result remains on that day, the list is reloaded as every result in time order.
    EXPECT_EQ(StoredCount(), 3);
    // The day still has a result: the list becomes every result in time order.
    EXPECT_EQ(Ids(), QStringList({"1", "4", "3"}));
}

TEST_F(ResultsListTest, DeletingTheLastResultOfTheSelectionNeverShowsItAgain) {
    Store(1, "2026-03-12 09:00:00");
    Store(2, "2026-03-14 09:00:00", " DTPA");
    ASSERT_TRUE(list.LoadToday());
    // With nothing clicked, Delete acts on the row made current by LoadToday, the only one listed.
    dialogs.expectPrompt(1);
    list.Delete();
    EXPECT_EQ(StoredCount(), 1);
    // The selection now holds no result, so the placeholder row is shown.
    EXPECT_EQ(list.grid().rowCells(1), Placeholder);
    // A further "Zruš" finds nothing and asks nothing.
    list.Delete();
    EXPECT_EQ(StoredCount(), 1);
}

TEST_F(ResultsListTest, DeletionPicksTheTouchedRowOfTwoWithOneId) {
    // An older file may hold two rows with one ID; "Zruš" removes the row the worker chose.
    Store(7, "2026-03-14 09:00:00", " MAA");
    Store(7, "2026-03-14 10:00:00", " DTPA");
    ASSERT_TRUE(list.LoadToday());
    list.CellClicked(2, 1);
    EXPECT_EQ(state.measurement.CurrentResult.Nazev_Kitu, QStringLiteral(" DTPA"));
    dialogs.expectPrompt(1, QStringLiteral("10:00:00"));
    list.Delete();
    QSqlQuery q(data2.handle());
    q.exec("SELECT Nazev_Kitu FROM Result");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral(" MAA"));
    EXPECT_FALSE(q.next());
}

// A row whose ID is a text or beyond the column's range is listed as stored, picked with its own
// values (never another result's spectra: it has ID 0) and deleted by the row touched.
TEST_F(ResultsListTest, RowsWithForeignIdsAreShownPickedAndDeletedAsThemselves) {
    StoredResult one;
    one.when = QStringLiteral("2026-03-14 08:00:00");
    Store(one);
    // The raw INSERT stores one text ID and two numeric IDs, one of which does not fit in 32 bits.
    ASSERT_TRUE(data2.exec(
        QStringLiteral("INSERT INTO Result (ID, Datum_Mereni, Nazev_Kitu, Metoda, Spod_1) VALUES "
                       "('x12', '2026-03-14 09:00:00', ' DTPA', 2, 11), "
                       "(1410065409, '2026-03-14 09:30:00', ' MIBI', 3, 12), "
                       "(10000000001, '2026-03-14 10:00:00', ' MAG3', 4, 13)")));
    ASSERT_TRUE(list.LoadToday());
    // Numeric IDs are listed in numeric order, and the text ID comes after them.
    EXPECT_EQ(Ids(), QStringList({"1", "1410065409", "10000000001", "x12"}));

    const struct {
        int row;
        const char* kit;
        int32_t id;
    } picks[] = {{4, " DTPA", 0}, {3, " MAG3", 0}, {2, " MIBI", 1410065409}, {1, " MAA", 1}};
    for (const auto& p : picks) {
        SCOPED_TRACE(p.kit);
        list.CellClicked(p.row, 1);
        EXPECT_EQ(state.measurement.CurrentResult.Nazev_Kitu, QLatin1String(p.kit));
        EXPECT_EQ(state.measurement.CurrentResult.ID, p.id);
    }

    list.CellClicked(4, 1);
    dialogs.expectPrompt(1, QStringLiteral("09:00:00"));
    list.Delete();
    EXPECT_EQ(StoredCount(), 3);
    QSqlQuery q(data2.handle());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Objekt FROM Audit")) && q.next());
    // The audit names the row by its ID exactly as stored, text included.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Result ID=x12"));
}

TEST_F(ResultsListTest, KitNamesOfTheRegisterGridSkipItsPlaceholderRows) {
    const std::vector<QStringList> grid = {{"1", "MAA"}, {"2", "DTPA"}, {"?", "?"}, {"?", "?"}};
    // A row whose cells are "?" is a placeholder and gives no kit name.
    EXPECT_EQ(ResultsSelection::KitNamesOfGrid(grid), QStringList({"MAA", "DTPA"}));
}

TEST_F(ResultsListTest, AFailedQueryKeepsTheListAndSaysWhy) {
    Store(1, "2026-03-14 09:00:00");
    ASSERT_TRUE(list.LoadToday());
    // With the database closed, the load fails with a message saying it is not open. The grid
    // keeps the one record loaded before.
    data2.close();
    dialogs.expectMessage(QStringLiteral("není otevřena"));
    EXPECT_FALSE(list.LoadResultsList(0, {}, {}));
    EXPECT_EQ(list.grid().recordCount(), 1);
}

} // namespace

namespace {

TEST_F(ResultsListTest, ALongListIsReadInBlocksAndKeepsItsOrder) {
    // More rows than the blocks the list keeps: every row still shows its own result.
    const int n = ResultsGridModel::BlockRows * (ResultsGridModel::CachedBlocks + 3) + 5;
    QSqlDatabase db = data2.handle();
    db.transaction();
    for (int i = 1; i <= n; ++i)
        Store(i, QDateTime(QDate(2026, 1, 1), QTime(0, 0, 1))
                     .addSecs(i)
                     .toString("yyyy-MM-dd HH:mm:ss"));
    db.commit();
    // Mode 0 with empty bounds lists every stored result.
    ASSERT_TRUE(list.LoadResultsList(0, {}, {}));
    EXPECT_EQ(list.grid().gridRows(), n);
    // Row n is read first and last, so a block read again after being dropped must still give its
    // own rows.
    for (int row : {n, 1, n / 2, n - 1, 2, n})
        EXPECT_EQ(list.grid().cell(row, 0), QString::number(row)) << row;
    list.CellClicked(n, 1);
    EXPECT_EQ(state.measurement.CurrentResult.ID, n);
}

} // namespace

namespace {

// A selection of kits longer than a block is counted as many as it lists: the names are matched
// once each (case as LIKE takes it, wildcards of the stored names as plain text, no null name),
// and only within the range.
TEST_F(ResultsListTest, ALongSelectionOfKitsIsCountedAsItLists) {
    struct Name {
        const char* text;
        bool ticked;
    };
    // ticked marks the names expected to match MAA or Pyrofosfát. The empty name, MA_A and the
    // NULL name must match neither.
    const std::vector<Name> names = {{" MAA", true},        {" maa 2", true},   {" DTPA", false},
                                     {" Pyrofosfát", true}, {" 50% MAA", true}, {"", false},
                                     {"MA_A", false},       {nullptr, false}};
    // Four blocks of rows make the matching count larger than one block, which the ASSERT_GT below
    // confirms.
    const int n = ResultsGridModel::BlockRows * 4;
    QSqlDatabase db = data2.handle();
    db.transaction();
    int expected = 0, lastListed = 0;
    const QDateTime start(QDate(2026, 1, 1), QTime(12, 0));
    for (int i = 1; i <= n; ++i) {
        const Name& name = names[size_t(i) % names.size()];
        // Since i % 3 gives the day offset, rows with i % 3 == 2 fall on the third day, outside
        // the range.
        const QDateTime when = start.addDays(i % 3); // 1 and 2 January in the range, 3 not
        Store(i, when.toString("yyyy-MM-dd HH:mm:ss"),
              name.text ? QString::fromUtf8(name.text) : QStringLiteral("null"));
        // expected counts ticked rows on the first two days. lastListed keeps the highest ticked i
        // on the second day, which comes last in time and then stored order.
        if (name.ticked && i % 3 != 2)
            ++expected;
        if (name.ticked && i % 3 == 1) // the last day, then the order stored
            lastListed = i;
    }
    QSqlQuery nulls(db);
    // Rows stored with the kit text null are set to NULL here, so the count meets a NULL kit name.
    ASSERT_TRUE(nulls.exec("UPDATE Result SET Nazev_Kitu = NULL WHERE Nazev_Kitu = 'null'"));
    db.commit();

    ASSERT_TRUE(list.LoadResultsList(1, QDateTime(QDate(2026, 1, 1), QTime()),
                                     QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59)),
                                     {"MAA", "Pyrofosfát"}));
    ASSERT_GT(expected, ResultsGridModel::BlockRows);
    EXPECT_EQ(list.grid().recordCount(), expected);
    // ID 3 is the first ticked row on the first day; IDs 1 and 2 fall on later days.
    EXPECT_EQ(list.grid().cell(1, 0), QStringLiteral("3")); // 1 January, " Pyrofosfát"
    EXPECT_EQ(list.grid().cell(expected, 0), QString::number(lastListed));
    // The cell just past the last record is empty.
    EXPECT_EQ(list.grid().cell(expected + 1, 0), QString());
}

// The count of kits within a range reads the index on (Nazev_Kitu, Datum_Mereni) alone, one
// search per name, never a pass over the table.
TEST_F(ResultsListTest, TheCountOfKitsWithinARangeReadsTheIndexAlone) {
    // Mode 1 with a year-long range and two kits; countStatement and values give the statement
    // whose plan is read.
    ResultsQuery query;
    query.mode = 1;
    query.from = QDateTime(QDate(2026, 1, 1), QTime());
    query.to = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
    query.kits = {"MAA", "DTPA"};
    QSqlQuery plan(data2.handle());
    ASSERT_TRUE(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + query.countStatement()));
    for (const QVariant& v : query.values())
        plan.addBindValue(v);
    ASSERT_TRUE(plan.exec());
    QStringList steps;
    while (plan.next())
        steps << plan.value(3).toString();
    const QString text = steps.join(u'\n');
    EXPECT_TRUE(text.contains("SEARCH Result USING COVERING INDEX Result_Nazev_Kitu_Datum_Mereni "
                              "(Nazev_Kitu=? AND Datum_Mereni>? AND Datum_Mereni<?)"))
        << text.toStdString();
    // No step may scan the whole Result table.
    EXPECT_FALSE(text.contains("SCAN Result")) << text.toStdString();
}

} // namespace
