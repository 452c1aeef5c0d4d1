/*
 * Tests that ResultPresentation builds the state of a result window: the chosen layout, title,
 * label texts, hidden labels, verdict colours and whether repeating is enabled. It does so from
 * either live values or a stored ResultRecord. Labels are addressed by object name. Row turns a
 * method code, rates and limits into a ResultRecord, so Live and Stored can be fed the same
 * numbers. The last test compares both paths label by label.
 */
#include "measurement/ResultPresentation.h"

#include "core/AppState.h"

#include <gtest/gtest.h>

using MethodCatalogue::Rates;
using MethodCatalogue::ResultWindow;

namespace {

// Fixed en-US locale so the expected numbers use a decimal point.
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Expected captions contain Czech diacritics, so the literals are decoded as UTF-8.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Copies the method, the six rates and both limits into a default-constructed ResultRecord; its
// other fields keep their defaults.
ResultRecord Row(int code, Rates r, float cistota, float necistota) {
    ResultRecord row;
    row.Metoda = code;
    row.Spod_1 = r.Spod_1;
    row.Spod_2 = r.Spod_2;
    row.Spod_3 = r.Spod_3;
    row.Horn_1 = r.Horn_1;
    row.Horn_2 = r.Horn_2;
    row.Horn_3 = r.Horn_3;
    row.Cistota = cistota;
    row.Necistota = necistota;
    return row;
}

} // namespace

// The labels of each window as the worker reads them: objectName = expected text; a name
// listed with nullptr must be hidden.
TEST(ResultPresentation, EveryWindowShowsItsCaptionsAndValues) {
    // clang-format off
    const struct {
        const char* what;
        int code;
        Rates rates;
        float cistota;
        float necistota;
        // Selects Stored(Row(...)) instead of Live. Stored results get a method-specific title and
        // no repeat.
        bool stored;
        // Expected layout: codes 3 and 4 use Vysl_67, codes 10 to 13 use Vysl_10, and the other
        // codes listed use Vysl.
        ResultWindow window;
        // Live titles of codes 10 and 13 end with the kit text passed to Live. Stored titles name
        // the measurement type instead, such as CHROMATOGRAFIE V for code 5.
        const char* title;
        // Only the listed labels are checked, so a row may pin a single label, as the live
        // zero-sum code 5 row does.
        std::vector<std::pair<const char*, const char*>> labels;
    } cases[] = {
        {"code 1", 1, {20, 0, 0, 80, 0, 0}, 80, 0, false, ResultWindow::Vysl, "Výsledek měření",
         {{"Label1_0", "Výsledek měření SPODNÍ část :"},
          {"Label2_0", "20.00"},
          {"Label1_2", "Výsledek měření HORNÍ část :"},
          {"Label2_1", "80.00"},
          {"Label1_8", "Radiochemická čistota je :"},
          {"Label2_2", "80.00"},
          {"Label1_10", nullptr},
          {"Label2_3", nullptr},
          {"Label1_7", "Vzorek VYHOVUJE !"}}},
        {"code 1 zero sum, live", 1, {}, 80, 0, false, ResultWindow::Vysl, "Výsledek měření",
         {{"Label1_8", "?"}, {"Label2_2", "?"}, {"Label1_7", "Vzorek NELZE VYHODNOTIT !"}}},
        {"code 5 zero sum, stored", 5, {}, 80, 0, true, ResultWindow::Vysl,
         "Výsledky měření CHROMATOGRAFIE V",
         {{"Label1_8", "Radiochemická čistota je :"}, {"Label2_2", "?"}, {"Label2_3", "?"}}},
        {"code 5 zero sum, live", 5, {}, 80, 0, false, ResultWindow::Vysl, "Výsledek měření",
         {{"Label1_8", "?"}}},
        {"code 5", 5, {90, 0, 0, 10, 0, 0}, 90, 10, false, ResultWindow::Vysl, "Výsledek měření",
         {{"Label1_10", "Technecistan :"}, {"Label2_3", "10.00"}, {"Label1_9", "[%]"}}},
        {"code 7 stored", 7, {90, 0, 0, 10, 0, 0}, 95, 0, true, ResultWindow::Vysl,
         "Výsledky měření CENTRIFUGACE",
         {{"Label1_0", "Výsledek měření SEDIMENT :"},
          {"Label1_2", "Výsledek měření SUPERNATANT :"},
          {"Label1_8", "Účinnost značení je :"},
          {"Label1_7", "Vzorek NEVYHOVUJE !"}}},
        {"code 8", 8, {1, 0, 0, 1, 0, 0}, 0, 0, false, ResultWindow::Vysl, "Výsledek měření",
         {{"Label1_0", "Výsledek měření NEVODNÁ část :"},
          {"Label1_2", "Výsledek měření VODNÁ část :"}}},
        {"code 9", 9, {1, 0, 0, 1, 0, 0}, 0, 0, false, ResultWindow::Vysl, "Výsledek měření",
         {{"Label1_0", "Výsledek měření FILTR :"},
          {"Label1_2", "Výsledek měření FILTRÁT :"},
          {"Label1_8", "Čistota radiofarmak je :"}}},
        {"code 3", 3, {10, 95, 0, 90, 5, 0}, 85, 5, false, ResultWindow::Vysl_67,
         "Výsledek měření",
         {{"Label1_0", "Výsledek měření SPODNÍ části  I :"},
          {"Label2_0", "10.00"},
          {"Label1_11", "Výsledek měření HORNÍ části II :"},
          {"Label2_4", "5.00"},
          {"Label2_2", "85.00"},
          {"Label1_15", "Technecistan je :"},
          {"Label2_5", "5.00"}}},
        {"code 4", 4, {10, 95, 0, 90, 5, 0}, 85, 5, false, ResultWindow::Vysl_67,
         "Výsledek měření",
         {{"Label2_2", "85.00"},
          {"Label1_15", nullptr},
          {"Label2_5", nullptr},
          {"Label1_16", nullptr},
          {"Label1_7", "Vzorek VYHOVUJE !"}}},
        // A zero strip leaves the pertechnetate row in the window, unknown as for code 3.
        {"code 4 strip II zero, stored", 4, {10, 0, 0, 90, 0, 0}, 85, 5, true,
         ResultWindow::Vysl_67, "Výsledky měření CHROMATOGRAFIE IV",
         {{"Label2_2", "?"},
          {"Label1_15", "Technecistan je :"},
          {"Label2_5", "?"},
          {"Label1_16", "[%]"},
          {"Label1_7", "Vzorek NELZE VYHODNOTIT !"}}},
        {"code 4 strip I zero, live", 4, {0, 95, 0, 0, 5, 0}, 85, 5, false,
         ResultWindow::Vysl_67, "Výsledek měření",
         {{"Label2_2", "?"},
          {"Label1_15", "Technecistan je :"},
          {"Label2_5", "?"},
          {"Label1_16", "[%]"},
          {"Label1_7", "Vzorek NELZE VYHODNOTIT !"}}},
        {"code 6 at the limit, unrounded sum", 6, {123.37f, 0, 0, 6.5f, 0, 0}, 95, 0, false,
         ResultWindow::Vysl, "Výsledek měření",
         {{"Label2_2", "94.99"}, {"Label1_7", "Vzorek NEVYHOVUJE !"}}},
        {"code 10", 10, {5, 90, 97, 95, 10, 3}, 82, 0, false, ResultWindow::Vysl_10,
         "Výsledky měření -  Kit A",
         {{"Label1_17", "spodní"},
          {"Label1_2", "horní"},
          {"Label1_10", "Část III.:"},
          {"Label2_7", "3.00"},
          {"Label1_15", "Redukované hydrolyzované technecium :"},
          {"Label2_5", "5.00"},
          {"Label2_8", "10.00"},
          {"Label1_19", "Ostatní hydrofilní nečistoty :"},
          {"Label2_9", "3.00"},
          {"Label2_2", "82.00"}}},
        {"code 11 stored", 11, {5, 90, 5, 0, 0, 0}, 90, 0, true, ResultWindow::Vysl_10,
         "Výsledky měření",
         {{"Label1_17", "část"},
          {"Label1_2", "-"},
          {"Label1_9", "STŘEDNÍ :"},
          {"Label2_4", "-"},
          {"Label1_12", "Volný technicistan :"},
          {"Label1_19", "-"},
          {"Label2_9", "-"},
          {"Label2_2", "90.00"}}},
        {"code 13", 13, {10, 85, 5, 0, 0, 0}, 85, 0, false, ResultWindow::Vysl_10,
         "Výsledky měření -  Kit A",
         {{"Label1_17", "č."},
          {"Label1_10", "ZBYTEK V KOLONĚ :"},
          {"Label1_15", "Hydrofilní nečistoty :"},
          {"Label2_5", "10.00"},
          {"Label1_12", "-"},
          {"Label2_8", "-"},
          {"Label1_19", "Redukované hydrolyzované technecium :"},
          {"Label2_9", "5.00"}}},
    };
    // clang-format on

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Live receives the kit text " Kit A" as its own argument, while Stored takes everything
        // from the record.
        const ResultPresentation p =
            c.stored
                ? ResultPresentation::Stored(Row(c.code, c.rates, c.cistota, c.necistota), english)
                : ResultPresentation::Live(c.code, c.rates, c.cistota, c.necistota,
                                           QStringLiteral(" Kit A"), english);
        EXPECT_EQ(p.window, c.window);
        EXPECT_EQ(p.title, u8(c.title));
        // Repeating is offered only for a live measurement.
        EXPECT_EQ(p.repeatEnabled, !c.stored);
        for (const auto& [name, text] : c.labels) {
            // Object names are plain ASCII, so Latin-1 decoding is enough.
            const QString objectName = QString::fromLatin1(name);
            if (!text) {
                EXPECT_TRUE(p.isHidden(objectName)) << name;
            } else {
                // A label expected to show text must also be visible, so a correct text on a
                // hidden label still fails.
                EXPECT_FALSE(p.isHidden(objectName)) << name;
                EXPECT_EQ(p.text(objectName), u8(text)) << name;
            }
        }
    }
}

// A pass shows green with black text and a fail red with yellow; 81 against an 80.00 share fails.
// The all-zero row, whose code 1 verdict is CannotEvaluate, is expected with the passing colours.
TEST(ResultPresentation, VerdictColours) {
    const struct {
        float cistota;
        Rates rates;
        QColor background;
        QColor foreground;
    } cases[] = {
        {80, {20, 0, 0, 80, 0, 0}, QColor(0, 255, 0), QColor(0, 0, 0)},
        {81, {20, 0, 0, 80, 0, 0}, QColor(255, 0, 0), QColor(255, 255, 0)},
        {80, {}, QColor(0, 255, 0), QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        const ResultPresentation p =
            ResultPresentation::Live(1, c.rates, c.cistota, 0, QStringLiteral(" K"), english);
        EXPECT_EQ(p.verdictBackground, c.background);
        EXPECT_EQ(p.verdictForeground, c.foreground);
    }
}

// Right after storing, the stored display shows what the live window showed; codes 5 and 6
// differ only at the rounding boundary.
TEST(ResultPresentation, StoredDisplayMatchesTheLiveWindow) {
    const struct {
        int code;
        Rates rates;
        bool sameVerdict;
    } cases[] = {
        {1, {20, 0, 0, 80, 0, 0}, true},           {3, {5.004f, 100, 0, 94.996f, 0, 0}, true},
        {5, {94.996f, 0, 0, 5.004f, 0, 0}, false}, {6, {94.996f, 0, 0, 5.004f, 0, 0}, false},
        {12, {10, 85, 5, 0, 0, 0}, true},
    };
    // Both sides use limits 95 and 10. At 94.996, codes 5 and 6 pass live on the shown 95.00 and
    // fail stored on the unrounded value, so only their verdicts differ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const ResultPresentation live =
            ResultPresentation::Live(c.code, c.rates, 95, 10, QStringLiteral(" K"), english);
        const ResultPresentation stored =
            ResultPresentation::Stored(Row(c.code, c.rates, 95, 10), english);
        // Equal sizes plus the per-name lookup below mean every live label appears in the stored
        // display with the same text.
        EXPECT_EQ(live.texts.size(), stored.texts.size());
        for (const auto& [name, text] : live.texts) {
            // Label1_7 holds the verdict text, which differs for codes 5 and 6, so it alone is
            // excluded.
            if (name != QStringLiteral("Label1_7")) {
                EXPECT_EQ(stored.text(name), text) << name.toStdString();
            }
        }
        // The hidden sets must match as well, so the stored display neither shows nor drops a row
        // that the live window handled otherwise.
        EXPECT_EQ(live.hidden, stored.hidden);
        EXPECT_EQ(live.evaluation.verdict == stored.evaluation.verdict, c.sameVerdict);
    }
}
