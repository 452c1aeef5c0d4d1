/*
 * Tests of ResultsReport::PrintResultsReport, run against a RecordingPainter that records every
 * drawing call (new page, frame, fill, font, colour, text, end of job) with its coordinates in
 * millimetres. Row builds one 17-cell list row, and the fixture's Print passes the rows to the
 * report through a 1-based cell callback. Each test then filters the recorded calls by kind, page,
 * position or colour. It checks the page layout, the test and requirement texts of each method,
 * red marking, 18 rows a page, empty input, placeholder cells, recovery after a failed drawing
 * step and cutting of long texts.
 */
#include "RecordingPainter.h"

#include "TestServices.h"

#include "archive/ResultsReport.h"
#include "core/NumberText.h"
#include "methods/MethodCatalogue.h"
#include "printing/ReportFont.h"

#include <gtest/gtest.h>

namespace {

using Kind = RecordingPainter::Kind;
// The exact colours the report switches between; recorded Colour and Text calls are compared with
// these by equality.
const QColor Red(255, 0, 0);
const QColor Black(0, 0, 0);

// One list row as the results list shows it (Czech decimal comma), columns in table order.
QStringList Row(const QString& kit, int method, std::array<float, 6> rates, float cistota,
                float necistota, int id = 7) {
    // rates come in the order S1, S2, S3, H1, H2, H3, but the list keeps Spod_3 and Horn_3 at the
    // end. So indices 0, 1, 3, 4 fill Spod_1 to Horn_2 and indices 2 and 5 fill the last two
    // columns.
    auto n = [](float v) { return NumberText::PlainDecimal(v); };
    // ID, Datum, Uzivatel, Kit, Metoda, Nuklid, Spod_1, Spod_2, Horn_1, Horn_2, Cistota,
    // Necistota, Pozadi, Par_1, Par_2, Spod_3, Horn_3
    return {QString::number(id),
            QStringLiteral("14.03.2026 09:30:00"),
            QStringLiteral("Laborant"),
            kit,
            QString::number(method),
            QStringLiteral(" Tc-99m"),
            n(rates[0]),
            n(rates[1]),
            n(rates[3]),
            n(rates[4]),
            n(cistota),
            n(necistota),
            QStringLiteral("0,5"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            n(rates[2]),
            n(rates[5])};
}

// Each test draws into its own RecordingPainter through the report, with the services and dialog
// and status doubles of ServicesTest.
class ResultsReportTest : public ServicesTest {
protected:
    // The report prints the method's name under the kit name, so the names must be in state; the
    // family test reads them back from the same list.
    ResultsReportTest() { state.MethodNames = MethodCatalogue::MethodNames(); }
    // Every prompt or message a test announced to the dialog double must have been shown by the
    // end of the test.
    void TearDown() override { EXPECT_TRUE(dialogs.allAnswered()); }

    // Returns the report's own result, which is false when there is nothing to print (see
    // EmptyListPrintsNothing).
    bool Print(const std::vector<QStringList>& rows) {
        ResultsReport::Rows source;
        source.count = int(rows.size());
        // Row numbers start at 1, hence r - 1. The lambda holds rows by reference, so it stays
        // valid only for the length of this call.
        source.cells = [&rows](int r) { return rows[size_t(r - 1)]; };
        return ResultsReport::PrintResultsReport(services, painter, source);
    }

    RecordingPainter painter;
};

// One row is enough to draw a whole page frame with its rules, column lines, headers, title and
// font changes.
TEST_F(ResultsReportTest, PageFrameHeadersAndTitle) {
    ASSERT_TRUE(Print({Row(QStringLiteral(" MAA"), 1, {20, 0, 0, 80, 0, 0}, 80, 0)}));
    // The job must open with a page and close with exactly one end of job as its last call.
    ASSERT_EQ(painter.calls.front().kind, Kind::NewPage);
    EXPECT_EQ(painter.calls.back().kind, Kind::EndJob);

    const auto frames = painter.of(Kind::Frame);
    ASSERT_EQ(frames.size(), 1u);
    // The frame runs from 5 mm below the top (the title strip) down to 189 mm and across 284 mm,
    // drawn with 10 dots.
    EXPECT_EQ(std::tuple(frames[0].x1, frames[0].y1, frames[0].x2, frames[0].y2),
              std::tuple(0.0, 5.0, 284.0, 189.0));
    EXPECT_EQ(frames[0].dots, 10);

    // 18 half-millimetre rules, then a zero-width line at the left edge of each column.
    const auto fills = painter.of(Kind::FillRect);
    // The fills come in this order: all 18 row rules first, then the 9 column lines.
    ASSERT_EQ(fills.size(), 18u + 9u);
    for (int i = 1; i <= 18; ++i) {
        const auto& bar = fills[size_t(i - 1)];
        // Rule i lies half a millimetre just above row slot i. For example, i = 1 gives y 9 to
        // 9.5, and row 1 starts at y 10.
        EXPECT_EQ(std::tuple(bar.x1, bar.y1, bar.x2, bar.y2),
                  std::tuple(0.0, 10.0 * i - 1, 284.0, 10.0 * i - 0.5));
    }
    // Each column line starts at y 9, just above the first row, and runs to the frame's bottom
    // edge at 189.
    const double lineX[] = {54, 87, 104, 117, 134, 151, 168, 223, 246};
    for (size_t i = 0; i < 9; ++i) {
        const auto& line = fills[18 + i];
        EXPECT_EQ(std::tuple(line.x1, line.y1, line.x2, line.y2),
                  std::tuple(lineX[i], 9.0, lineX[i], 189.0));
    }

    // Each header sits 1 mm right of its column line (54 → 55, 87 → 88 …) on the header strip at y
    // 5; the first sits at 1.
    const std::pair<const char*, double> headers[] = {
        {"Název Kitu / Metoda", 1}, {"Měřeno", 55},    {"Nuklid", 88},    {"P [1/s]", 105},
        {"N1 [1/s]", 118},          {"N2 [1/s]", 135}, {"N3 [1/s]", 152}, {"Výsledek  testu", 169},
        {"Požadavek", 224},         {"Měřil", 247}};
    for (const auto& [text, x] : headers) {
        const auto call = painter.text(QString::fromUtf8(text));
        ASSERT_TRUE(call) << text;
        EXPECT_EQ(std::pair(call->x1, call->y1), std::pair(x, 5.0)) << text;
    }
    const auto title = painter.text(QStringLiteral("Radiochemická čistota / účinnost značení"));
    ASSERT_TRUE(title);
    EXPECT_EQ(std::pair(title->x1, title->y1), std::pair(0.0, 0.0));

    // Fonts: headers bold 10, title bold 12, rows regular 9.
    const auto fonts = painter.of(Kind::Font);
    // Exactly three font switches, in this order: header font, title font, then row font for the
    // data.
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(std::pair(fonts[0].bold, fonts[0].points), std::pair(true, 10.0));
    EXPECT_EQ(std::pair(fonts[1].bold, fonts[1].points), std::pair(true, 12.0));
    EXPECT_EQ(std::pair(fonts[2].bold, fonts[2].points), std::pair(false, 9.0));
}

// One expected text of the test and requirement columns: x in mm, offset below the row's top,
// text, and whether it is red.
struct Expected {
    double x;
    double dy; // from y0
    const char* text;
    bool red;
};

struct FamilyCase {
    const char* what;
    QStringList row;
    // Listed in drawing order, because the test compares them index by index with the recorded
    // texts.
    std::vector<Expected> test; // texts of "Výsledek testu" and "Požadavek"
};

// Each case prints one row and checks the texts in the result and requirement band. For example,
// method 4 with purity 85 % against a minimum of 85.5 % prints 85,00 % in red. Method 10 with a =
// 5, b = 10, c = 20 prints RCP 65 (100 − 5 − 10 − 20) in red against a minimum of 70.
TEST_F(ResultsReportTest, EachMethodFamilyPrintsItsTestAndRequirement) {
    const auto kit = QStringLiteral(" Pyrofosfát");
    // clang-format off
    const FamilyCase cases[] = {
        {"1 passes at the limit", Row(kit, 1, {20, 0, 0, 80, 0, 0}, 80, 0),
         {{180, 2, "Rad. čistota : ", false}, {205, 2, "80,00%", false}, {225, 2, "min 80,0%", false}}},
        {"4 under the minimum", Row(kit, 4, {10, 95, 0, 90, 5, 0}, 85.5f, 0),
         {{180, 2, "Rad. čistota : ", false}, {205, 2, "85,00%", true}, {225, 2, "min 85,5%", false}}},
        {"6 zero sum prints -1111 in red", Row(kit, 6, {0, 0, 0, 0, 0, 0}, 0, 0),
         {{180, 2, "Rad. čistota : ", false}, {205, 2, "-1111,00%", true}, {225, 2, "min 0,0%", false}}},
        {"2 over the maximum", Row(kit, 2, {20, 0, 0, 80, 0, 0}, 0, 19.99f),
         {{180, 2, "Rad. nečistota : ", false}, {205, 2, "20,00%", true}, {225, 2, "max 20,0%", false}}},
        {"2 zero sum is red, not a pass", Row(kit, 2, {0, 0, 0, 0, 0, 0}, 0, 10),
         {{180, 2, "Rad. nečistota : ", false}, {205, 2, "-1111,00%", true}, {225, 2, "max 10,0%", false}}},
        {"3 pertechnetate over", Row(kit, 3, {10, 95, 0, 90, 5, 0}, 85, 4),
         {{180, 0, "Rad. čistota : ", false}, {205, 0, "85,00%", false},
          {180, 4.5, "Technecistan : ", false}, {205, 4.5, "5,00%", true},
          {225, 0, "min 85,0%", false}, {225, 4.5, "max 4,0%", false}}},
        {"5 zero sum, both red", Row(kit, 5, {0, 0, 0, 0, 0, 0}, 90, 5),
         {{180, 0, "Rad. čistota : ", false}, {205, 0, "-1111,00%", true},
          {180, 4.5, "Technecistan : ", false}, {205, 4.5, "-1111,00%", true},
          {225, 0, "min 90,0%", false}, {225, 4.5, "max 5,0%", false}}},
        {"7 labelling efficiency", Row(kit, 7, {60, 0, 0, 40, 0, 0}, 55, 0),
         {{180, 2, "Účin. značení :", false}, {205, 2, "60,00%", false}, {225, 2, "min 55,0%", false}}},
        {"10 under the minimum", Row(kit, 10, {5, 90, 80, 95, 10, 20}, 70, 0),
         {{170, 0, "a = 5,00", false}, {187, 0, "b = 10,00", false}, {205, 0, "c = 20,00", false},
          {185, 4.5, "RCP = 65,00 [%]", true}, {225, 2, "min 70,0%", false}}},
        {"10 strip 3 not counted", Row(kit, 10, {5, 90, 0, 95, 10, 0}, 0, 0),
         {{170, 0, "a = 5,00", false}, {187, 0, "b = 10,00", false}, {205, 0, "c = ?", false},
          {185, 4.5, "RCP = ?", true}, {225, 2, "min 0,0%", false}}},
        {"11 passes", Row(kit, 11, {5, 90, 5, 0, 0, 0}, 90, 0),
         {{185, 2, "RCP = 90,00 [%]", false}, {225, 2, "min 90,0%", false}}},
        {"11 nothing counted: ? in red, never 100", Row(kit, 11, {0, 0, 0, 0, 0, 0}, 90, 0),
         {{185, 2, "RCP = ?", true}, {225, 2, "min 90,0%", false}}},
        {"12 passes", Row(kit, 12, {10, 80, 10, 0, 0, 0}, 80, 0),
         {{170, 0, "a = 10,00", false}, {205, 0, "c = 10,00", false},
          {185, 4.5, "RCP = 80,00 [%]", false}, {225, 2, "min 80,0%", false}}},
        {"13 nothing counted", Row(kit, 13, {0, 0, 0, 0, 0, 0}, 0, 0),
         {{170, 0, "a = ?", false}, {205, 0, "c = ?", false},
          {185, 4.5, "RCP = ?", true}, {225, 2, "min 0,0%", false}}},
        {"unknown code prints no test", Row(kit, 27, {20, 0, 0, 80, 0, 0}, 90, 5), {}},
    };
    // clang-format on
    for (const FamilyCase& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh recorder per case, so calls from the previous case cannot be matched.
        painter = RecordingPainter();
        ASSERT_TRUE(Print({k.row}));
        // Row slot 1 starts at y 10. Keeping texts at y ≥ 10 drops the title (y 0) and the headers
        // (y 5).
        const double y0 = 10;
        std::vector<RecordingPainter::Call> rowTexts;
        for (const auto& c : painter.texts(1))
            if (c.y1 >= y0)
                rowTexts.push_back(c);

        // The columns every method prints.
        const int method = k.row[4].toInt();
        // Method codes above 13 have no name in the list, so case 27 expects an empty second line
        // instead of indexing past it.
        const QString methodName = method <= 13 ? state.MethodNames[method] : QString();
        // The common texts sit at fixed offsets from the row top. Date, nuclide and background are
        // 2.5 mm down, the user 2 mm down, and N1 prints S1 at the top with H1 4.5 mm below. The
        // background "0,5" is expected as "0,50".
        const std::vector<std::tuple<double, double, QString>> common = {
            {1, y0, kit},
            {2, y0 + 4, methodName},
            {55, y0 + 2.5, QStringLiteral("14.03.2026 09:30:00")},
            {88, y0 + 2.5, QStringLiteral(" Tc-99m")},
            {105, y0 + 2.5, QStringLiteral("0,50")},
            {118, y0, NumberText::Format(NumberText::DecimalTextToNumber(k.row[6]), "#0.00")},
            {118, y0 + 4.5, NumberText::Format(NumberText::DecimalTextToNumber(k.row[8]), "#0.00")},
            {247, y0 + 2, QStringLiteral("Laborant")}};
        for (const auto& [x, y, text] : common) {
            // Copies: clang 14 cannot capture structured bindings.
            const bool found = std::any_of(
                rowTexts.begin(), rowTexts.end(), [&, x = x, y = y, text = text](const auto& c) {
                    // These columns must always be black, even when the row's result is red.
                    return c.x1 == x && c.y1 == y && c.text == text && c.colour == Black;
                });
            EXPECT_TRUE(found) << x << "," << y << " " << text.toStdString();
        }

        // The band from x 169 to 246 holds "Výsledek testu" and "Požadavek" and excludes the Měřil
        // column at 247.
        std::vector<RecordingPainter::Call> test;
        for (const auto& c : rowTexts)
            if (c.x1 >= 169 && c.x1 < 246)
                test.push_back(c);
        // The counts must match first, so the index-by-index checks below never read past either
        // list.
        ASSERT_EQ(test.size(), k.test.size());
        for (size_t i = 0; i < test.size(); ++i) {
            const Expected& e = k.test[i];
            EXPECT_EQ(test[i].text, QString::fromUtf8(e.text));
            EXPECT_EQ(std::pair(test[i].x1, test[i].y1), std::pair(e.x, y0 + e.dy)) << e.text;
            EXPECT_EQ(test[i].colour, e.red ? Red : Black) << e.text;
        }
    }
}

// Every method's shares and RCP as the report prints them: the values of the one computation of
// the result windows, for sums with and without zeros. With limits of 0 % and 100 % every value
// passes, so a value is red exactly where the result window cannot judge the row.
TEST_F(ResultsReportTest, EveryMethodPrintsTheValuesOfTheResultWindow) {
    // The value the report prints for a share whose sum is zero, as in the "6 zero sum" case
    // above.
    constexpr float U = -1111; // a share with a sum of zero (methods 1 to 9)
    const struct {
        const char* what;
        int method;
        std::array<float, 6> rates; // S1, S2, S3, H1, H2, H3
        float a, b, c, rcp;
        bool judged;
        // Which of a, b, c print a number rather than "?"; all three by default.
        std::array<bool, 3> known = {true, true, true};
    } cases[] = {
        // clang-format off
        {"1: upper share",              1, {20, 0, 0, 80, 0, 0},    80, 0, 0, 0, true},
        {"1: zero sum",                 1, {0, 0, 0, 0, 0, 0},      U, U, 0, 0, false},
        {"2: lower share",              2, {20, 0, 0, 80, 0, 0},    20, 0, 0, 0, true},
        {"2: zero sum",                 2, {0, 5, 0, 0, 5, 0},      U, U, 0, 0, false},
        {"3: purity and pertechnetate", 3, {10, 95, 0, 90, 5, 0},   85, 5, 0, 0, true},
        {"3: strip II zero",            3, {10, 0, 0, 90, 0, 0},    U, U, 0, 0, false},
        {"4: purity, no pertechnetate", 4, {10, 95, 0, 90, 5, 0},   85, 0, 0, 0, true},
        {"4: strip I zero",             4, {0, 95, 0, 0, 5, 0},     U, U, 0, 0, false},
        {"5: lower and upper share",    5, {95, 0, 0, 5, 0, 0},     95, 5, 0, 0, true},
        {"5: zero sum",                 5, {0, 0, 0, 0, 0, 0},      U, U, 0, 0, false},
        {"6: lower share",              6, {95, 0, 0, 5, 0, 0},     95, 0, 0, 0, true},
        {"6: zero sum",                 6, {0, 0, 0, 0, 0, 0},      U, U, 0, 0, false},
        {"7: sediment",                 7, {60, 0, 0, 40, 0, 0},    60, 0, 0, 0, true},
        {"7: zero sum",                 7, {0, 0, 0, 0, 0, 0},      U, 0, 0, 0, false},
        {"8: non-aqueous",              8, {30, 0, 0, 70, 0, 0},    30, 0, 0, 0, true},
        {"8: zero sum",                 8, {0, 0, 0, 0, 0, 0},      U, 0, 0, 0, false},
        {"9: filter",                   9, {99, 0, 0, 1, 0, 0},     99, 0, 0, 0, true},
        {"9: rates cancel out",         9, {5, 0, 0, -5, 0, 0},     U, 0, 0, 0, false},
        {"10: three strips",            10, {5, 90, 80, 95, 10, 20}, 5, 10, 20, 65, true},
        {"10: all zero",                10, {0, 0, 0, 0, 0, 0},     0, 0, 0, 0, false, {false, false, false}},
        {"10: strip 3 zero",            10, {5, 90, 0, 95, 10, 0},  5, 10, 0, 0, false, {true, true, false}},
        {"11: lower, middle, upper",    11, {5, 90, 5, 0, 0, 0},    0, 0, 0, 90, true},
        {"11: all zero",                11, {0, 0, 0, 0, 0, 0},     0, 0, 0, 0, false},
        {"12: three eluates",           12, {10, 80, 10, 0, 0, 0},  10, 0, 10, 80, true},
        {"12: all zero",                12, {0, 0, 0, 0, 0, 0},     0, 0, 0, 0, false, {false, false, false}},
        {"13: eluates and residue",     13, {20, 70, 10, 0, 0, 0},  20, 0, 10, 70, true},
        {"13: all zero",                13, {0, 0, 0, 0, 0, 0},     0, 0, 0, 0, false, {false, false, false}},
        {"0: no method",                0, {20, 0, 0, 80, 0, 0},    0, 0, 0, 0, true},
        {"14: unknown code",            14, {20, 0, 0, 80, 0, 0},   0, 0, 0, 0, true},
        {"-3: unknown code",            -3, {0, 0, 0, 0, 0, 0},     0, 0, 0, 0, true},
        // clang-format on
    };
    // Two decimals with a Czech comma, as the report prints values (80 → "80,00").
    auto fixed = [](float v) { return NumberText::Format(v, QStringLiteral("#0.00")); };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        painter = RecordingPainter();
        // A minimum of 0 and a maximum of 100 make every computed value pass. A red value then
        // shows only that the row could not be judged.
        ASSERT_TRUE(Print({Row(QStringLiteral(" Kit"), k.method, k.rates, 0, 100)}));
        QStringList printed; // the values of "Výsledek testu", red ones marked with "!"
        // Labels end with ":" or ": ", and x ≥ 225 is the requirement column. Both are skipped so
        // that only the printed values remain, each red one marked with "!".
        for (const auto& c : painter.texts(1))
            if (c.y1 >= 10 && c.x1 >= 169 && c.x1 < 225 && !c.text.endsWith(u':') &&
                !c.text.endsWith(QStringLiteral(": ")))
                printed << c.text + (c.colour == Red ? QStringLiteral("!") : QString());
        // In an unjudged row every value is red, so each expected value gets the same suffix.
        const QString red = k.judged ? QString() : QStringLiteral("!");
        auto share = [&](const char* name, int i, float v) {
            return QLatin1String(name) + (k.known[size_t(i)] ? fixed(v) : QStringLiteral("?"));
        };
        const QString rcp =
            (k.judged ? QStringLiteral("RCP = ") + fixed(k.rcp) + QStringLiteral(" [%]")
                      : QStringLiteral("RCP = ?")) +
            red;
        QStringList expected;
        // Methods 1–9 print share a, and methods 3 and 5 also print share b. Codes 0, 14 and −3
        // print nothing, so their expected list stays empty.
        if (k.method >= 1 && k.method <= 9)
            expected << fixed(k.a) + u'%' + red;
        if (k.method == 3 || k.method == 5)
            expected << fixed(k.b) + u'%' + red;
        // Method 10 prints all three strip shares and then the RCP line. An unknown share prints
        // "?" rather than its number.
        if (k.method == 10)
            expected << share("a = ", 0, k.a) << share("b = ", 1, k.b) << share("c = ", 2, k.c)
                     << rcp;
        if (k.method == 11)
            expected << rcp;
        if (k.method == 12 || k.method == 13)
            expected << share("a = ", 0, k.a) << share("c = ", 2, k.c) << rcp;
        EXPECT_EQ(printed, expected);
    }
}

// The first row (method 6, zero sum) has exactly one red value; the second (method 1 at its limit)
// has none. So exactly one switch to red is expected.
TEST_F(ResultsReportTest, ColourIsBlackAgainRightAfterARedValue) {
    ASSERT_TRUE(Print({Row(QStringLiteral(" MAA"), 6, {0, 0, 0, 0, 0, 0}, 90, 0),
                       Row(QStringLiteral(" MAA"), 1, {20, 0, 0, 80, 0, 0}, 80, 0)}));
    const auto& calls = painter.calls;
    int reds = 0;
    // i + 2 < size keeps both look-ahead reads within the recorded calls.
    for (size_t i = 0; i + 2 < calls.size(); ++i) {
        if (calls[i].kind == Kind::Colour && calls[i].colour == Red) {
            ++reds;
            EXPECT_EQ(calls[i + 1].kind, Kind::Text);
            EXPECT_EQ(calls[i + 2].kind, Kind::Colour);
            EXPECT_EQ(calls[i + 2].colour, Black);
        }
    }
    EXPECT_EQ(reds, 1);
}

TEST_F(ResultsReportTest, EighteenRowsAPage) {
    // Row counts at and just past each page boundary. For example, 19 rows give 2 pages.
    const std::pair<int, int> cases[] = {{1, 1}, {18, 1}, {19, 2}, {36, 2}, {37, 3}};
    for (const auto& [rows, pages] : cases) {
        SCOPED_TRACE(rows);
        painter = RecordingPainter();
        std::vector<QStringList> list;
        for (int i = 1; i <= rows; ++i)
            list.push_back(
                Row(QStringLiteral(" Kit %1").arg(i), 1, {20, 0, 0, 80, 0, 0}, 80, 0, i));
        ASSERT_TRUE(Print(list));
        EXPECT_EQ(painter.pages(), pages);
        EXPECT_EQ(painter.of(Kind::Frame).size(), size_t(pages));
        EXPECT_EQ(painter.of(Kind::EndJob).size(), 1u);
        // Every page repeats the title; each row sits in its slot of its page.
        for (int p = 1; p <= pages; ++p)
            EXPECT_TRUE(
                painter.text(QStringLiteral("Radiochemická čistota / účinnost značení"), p));
        for (int i = 1; i <= rows; ++i) {
            // For example, row 19 gives page 2 and slot 1, so its kit is expected at y 10 on the
            // second page.
            const int page = (i - 1) / 18 + 1;
            const int slot = (i - 1) % 18 + 1;
            const auto kit = painter.text(QStringLiteral(" Kit %1").arg(i), page);
            ASSERT_TRUE(kit) << i;
            EXPECT_EQ(std::pair(kit->x1, kit->y1), std::pair(1.0, 10.0 * slot)) << i;
        }
    }
}

// Both an empty list and a single row made only of "?" cells count as having no data.
TEST_F(ResultsReportTest, EmptyListPrintsNothing) {
    QStringList placeholder;
    // 17 cells, as many as Row produces.
    for (int c = 0; c < 17; ++c)
        placeholder << QStringLiteral("?");
    for (const auto& rows : {std::vector<QStringList>{}, std::vector<QStringList>{placeholder}}) {
        painter = RecordingPainter();
        status.messages.clear();
        const double before = clock.elapsedSeconds();
        EXPECT_FALSE(Print(rows));
        // Not even a page is started when there is no data.
        EXPECT_TRUE(painter.calls.empty());
        ASSERT_EQ(status.messages.size(), 1u);
        EXPECT_EQ(status.messages[0], QStringLiteral("Nejsou žádná data k tisku !"));
        // The status message is shown for 1 second. The clock must also have moved by at least 1.1
        // s, and 1e-9 absorbs floating-point rounding.
        EXPECT_EQ(status.lastSeconds, 1);
        EXPECT_GE(clock.elapsedSeconds() - before, 1.1 - 1e-9);
    }
}

TEST_F(ResultsReportTest, PlaceholderCellsOfAResultPrintAsZeroAndQuestionMarks) {
    QStringList row = Row(QStringLiteral("?"), 1, {0, 0, 0, 0, 0, 0}, 0, 0);
    // Date, nuclide, S1, H1 and background are set to "?".
    row[1] = row[5] = row[6] = row[8] = row[12] = QStringLiteral("?");
    ASSERT_TRUE(Print({row}));
    EXPECT_TRUE(painter.text(QStringLiteral("?")));
    const auto background =
        std::find_if(painter.calls.begin(), painter.calls.end(), [](const auto& c) {
            // The background column (x 105) is 2.5 mm below the top of row 1 (y 10), so at 12.5.
            // Its "?" cell must print as 0,00.
            return c.kind == Kind::Text && c.x1 == 105 && c.y1 == 12.5;
        });
    ASSERT_NE(background, painter.calls.end());
    EXPECT_EQ(background->text, QStringLiteral("0,00"));
}

// The first, clean run finds the index of the kit-name call; the second run makes exactly that
// call fail.
TEST_F(ResultsReportTest, AFailedStepIsReportedAndTheReportGoesOn) {
    // The kit name of the first row fails: the job is ended, the next step starts a new one.
    ASSERT_TRUE(Print({Row(QStringLiteral(" MAA"), 1, {20, 0, 0, 80, 0, 0}, 80, 0)}));
    // Keeps the last call that drew " MAA", which is its index in a run of the same row.
    size_t kitCall = 0;
    for (size_t i = 0; i < painter.calls.size(); ++i)
        if (painter.calls[i].text == QStringLiteral(" MAA"))
            kitCall = i;
    painter = RecordingPainter();
    painter.failAtCall = int(kitCall);
    // The failure must be shown to the user as this message; TearDown checks that it was.
    dialogs.expectMessage(QStringLiteral("Chyba : papír došel"));
    ASSERT_TRUE(Print({Row(QStringLiteral(" MAA"), 1, {20, 0, 0, 80, 0, 0}, 80, 0)}));
    ASSERT_GT(painter.calls.size(), kitCall + 2);
    // The failed step ends the job at once; the steps after it still run, and the run closes with
    // an end of job.
    EXPECT_EQ(painter.calls[kitCall + 1].kind, Kind::EndJob);
    EXPECT_TRUE(painter.text(QStringLiteral("Laborant")));
    EXPECT_EQ(painter.calls.back().kind, Kind::EndJob);
}

// A kit name as long as the register allows (50 characters) is cut with "…" inside its column
// and never runs over the time of measurement; so are the other free texts of a row. A name that
// fits is printed whole.
TEST_F(ResultsReportTest, TextsTooLongForTheirColumnAreCutBeforeTheNextColumn) {
    const QString longKit = QStringLiteral("Makroagregát albuminu pro perfuzní scintigrafii pl");
    // Guards the case's premise: the kit name has exactly the 50 characters the register allows.
    ASSERT_EQ(longKit.size(), 50);
    const QString longUser = QStringLiteral("Vedoucí radiofarmaceutické laboratoře Novák");
    std::vector<QStringList> rows = {Row(longKit, 1, {20, 0, 0, 80, 0, 0}, 80, 0),
                                     Row(QStringLiteral(" MAA"), 1, {20, 0, 0, 80, 0, 0}, 80, 0)};
    rows[0][2] = longUser;
    ASSERT_TRUE(Print(rows));

    // The same regular 9-point font the rows are drawn in, so measured widths match the printed
    // ones.
    const QFont rowFont = ReportFont::Make(false, 9);
    const struct {
        QString whole;
        double x, y, nextLine;
    } cells[] = {{longKit, 1, 10, 54}, {longUser, 247, 12, 284}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.whole.toStdString());
        const auto drawn =
            std::find_if(painter.calls.begin(), painter.calls.end(), [&](const auto& call) {
                return call.kind == Kind::Text && call.x1 == c.x && call.y1 == c.y;
            });
        ASSERT_NE(drawn, painter.calls.end());
        EXPECT_TRUE(drawn->text.endsWith(QChar(0x2026))) << drawn->text.toStdString();
        // What stays before "…" must be the start of the full text, and more than 10 characters of
        // it must be kept.
        EXPECT_TRUE(c.whole.startsWith(drawn->text.chopped(1)));
        EXPECT_GT(drawn->text.size(), 10);
        // The cut text must end at least 0.5 mm before the next line.
        EXPECT_LE(c.x + ReportFont::WidthMm(rowFont, drawn->text), c.nextLine - 0.5);
    }
    // The second row's short kit and user names are printed whole.
    EXPECT_TRUE(painter.text(QStringLiteral(" MAA")));
    EXPECT_TRUE(painter.text(QStringLiteral("Laborant")));
}

} // namespace
