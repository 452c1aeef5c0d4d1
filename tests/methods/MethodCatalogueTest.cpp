/*
 * These tests check the MethodCatalogue lookups against hand-written tables keyed by method code
 * and by scheme. Per code they cover the name, scheme, measurability, result window and limit
 * fields; per scheme they cover the parts counted in order, with slot, number, strip and
 * worker-facing texts. Codes 1 to 13 map onto schemes 1 to 10. Code 0 is named "?" but has no
 * scheme, and codes -1 and 14 fall outside the table.
 */
#include "methods/MethodCatalogue.h"

#include <gtest/gtest.h>

using namespace MethodCatalogue;

namespace {

// The literals are UTF-8 bytes, so decoding them with fromUtf8 is what makes expected texts with
// Czech letters compare equal to the catalogue's QStrings.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// Codes 1 and 2 share scheme 1, codes 3 and 4 share scheme 2, and codes 5 and 6 share scheme 3.
// From code 7 on, each code has a scheme of its own, e.g. code 3 gives scheme 2 with window
// Vysl_67.
TEST(MethodCatalogue, NamesAndSchemesByCode) {
    const struct {
        int code;
        const char* name; // nullptr: outside the table
        int scheme;       // 0: none
        ResultWindow window;
    } cases[] = {
        {-1, nullptr, 0, ResultWindow::None},
        {0, "?", 0, ResultWindow::None},
        {1, "CHROMATOGRAFIE I", 1, ResultWindow::Vysl},
        {2, "CHROMATOGRAFIE II", 1, ResultWindow::Vysl},
        {3, "CHROMATOGRAFIE III", 2, ResultWindow::Vysl_67},
        {4, "CHROMATOGRAFIE IV", 2, ResultWindow::Vysl_67},
        {5, "CHROMATOGRAFIE V", 3, ResultWindow::Vysl},
        {6, "CHROMATOGRAFIE VI", 3, ResultWindow::Vysl},
        {7, "CENTRIFUGACE", 4, ResultWindow::Vysl},
        {8, "EXTRAKCE", 5, ResultWindow::Vysl},
        {9, "FILTRACE", 6, ResultWindow::Vysl},
        {10, "CHROMATOGRAFIE VII", 7, ResultWindow::Vysl_10},
        {11, "CHROMATOGRAFIE VIII", 8, ResultWindow::Vysl_10},
        {12, "EXTRAKCE V P.FÁZI I", 9, ResultWindow::Vysl_10},
        {13, "EXTRAKCE V P.FÁZI II", 10, ResultWindow::Vysl_10},
        {14, nullptr, 0, ResultWindow::None},
    };
    const QStringList all = MethodNames();
    // The loop indexes this list by code, so a size mismatch must stop the test before any
    // out-of-range read.
    ASSERT_EQ(all.size(), MethodCount);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(MethodName(c.code), c.name ? u8(c.name) : QString());
        if (c.name) {
            EXPECT_EQ(all[c.code], u8(c.name));
        }
        // MethodScheme yields an optional; value_or(0) folds "no scheme" into the table's 0, so
        // codes -1, 0 and 14 all expect none.
        EXPECT_EQ(MethodScheme(c.code).value_or(0), c.scheme);
        // Measurable means exactly "has a scheme", so code 0 has a name yet is not measurable.
        EXPECT_EQ(IsMeasurable(c.code), c.scheme != 0);
        EXPECT_EQ(MethodWindow(c.code), c.window);
    }
}

// The slots each scheme fills, in counting order; the results list and the report read stored
// rows by exactly this.
TEST(MethodCatalogue, PartsFillTheirSlotsInCountingOrder) {
    using S = RateSlot;
    // For scheme 2, the parts are Spod_1 and Horn_1 on strip 1, then Spod_2 and Horn_2 on strip 2,
    // with part numbers alternating 1, 2.
    const struct {
        int scheme;
        std::vector<RateSlot> order;
        std::vector<int> numbers;
        std::vector<int> strips;
    } cases[] = {
        {1, {S::Spod_1, S::Horn_1}, {1, 2}, {1, 1}},
        {2, {S::Spod_1, S::Horn_1, S::Spod_2, S::Horn_2}, {1, 2, 1, 2}, {1, 1, 2, 2}},
        {3, {S::Spod_1, S::Horn_1}, {1, 2}, {1, 1}},
        {4, {S::Spod_1, S::Horn_1}, {1, 2}, {1, 1}},
        {5, {S::Spod_1, S::Horn_1}, {1, 2}, {1, 1}},
        {6, {S::Spod_1, S::Horn_1}, {1, 2}, {1, 1}},
        {7,
         {S::Spod_1, S::Horn_1, S::Spod_2, S::Horn_2, S::Spod_3, S::Horn_3},
         {1, 2, 1, 2, 1, 2},
         {1, 1, 2, 2, 3, 3}},
        {8, {S::Spod_1, S::Spod_2, S::Spod_3}, {1, 1, 1}, {1, 1, 1}},
        {9, {S::Spod_1, S::Spod_2, S::Spod_3}, {1, 1, 1}, {1, 1, 1}},
        {10, {S::Spod_1, S::Spod_2, S::Spod_3}, {1, 1, 1}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        const auto& parts = SchemeParts(c.scheme);
        // Asserting the size first keeps the index loop from reading past the expected vectors.
        ASSERT_EQ(parts.size(), c.order.size());
        int strips = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].slot, c.order[i]) << i;
            EXPECT_EQ(parts[i].number, c.numbers[i]) << i;
            EXPECT_EQ(parts[i].strip, c.strips[i]) << i;
            // SchemeStrips must equal the highest strip among the parts, e.g. 3 for scheme 7, or 1
            // for schemes 8 to 10, whose three parts share a strip.
            strips = std::max(strips, parts[i].strip);
        }
        EXPECT_EQ(SchemeStrips(c.scheme), strips);
    }
    // Schemes outside 1 to 10 give an empty parts list rather than an error.
    EXPECT_TRUE(SchemeParts(0).empty());
    EXPECT_TRUE(SchemeParts(11).empty());
}

TEST(MethodCatalogue, PromptsAndTitlesAsTheWorkerSeesThem) {
    const struct {
        int scheme;
        size_t index;
        const char* prompt;
        const char* title;
    } cases[] = {
        {1, 0, "Vlož SPODNÍ část chromatogramu na hrazdu", "Informace o měření vzorku SPODNÍ"},
        {2, 3, "Vlož HORNÍ část chromatogramu II. na hrazdu",
         "Informace o měření vzorku HORNÍ II."},
        {4, 1, "Vlož SUPERNATANT do studny", "Informace o měření vzorku SUPERNATANT"},
        {5, 0, "Vlož NEVODNOU část na hrazdu", "Informace o měření vzorku NEVODNÁ čast"},
        {5, 1, "Vlož VODNOU část na hrazdu", "Informace o měření vzorku VODNÁ část"},
        {6, 1, "Vlož FILTRÁT na hrazdu", "Informace o měření vzorku FILTRÁT"},
        {7, 2, "Vlož SPODNÍ část chromatogramu č.2 na hrazdu",
         "Informace o měření vzorku SPODNÍ č.2"},
        {7, 5, "Vlož HORNÍ část chromatogramu č.3 na hrazdu",
         "Informace o měření vzorku HORNÍ č.3"},
        {8, 1, "Vlož STŘEDNÍ část chromatogramu na hrazdu", "Informace o měření vzorku STŘEDNÍ"},
        {9, 2, "Vlož 3.ELUÁT do měřící polohy", "Informace o měření vzorku 3.ELUÁT"},
        {10, 2, "Vlož ZBYTEK V KOLONĚ do měřící polohy",
         "Informace o měření vzorku ZBYTEK V KOLONĚ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        // at() throws if the scheme has fewer parts than the index, so a short list fails the test
        // instead of reading out of range.
        const Part& part = SchemeParts(c.scheme).at(c.index);
        EXPECT_EQ(part.promptLine, u8(c.prompt));
        EXPECT_EQ(part.countingTitle, u8(c.title));
    }
    // Paired codes count the same parts with the same words.
    for (int scheme : {1, 2, 3}) {
        // The loop value s picks codes 2s-1 and 2s, e.g. s = 2 gives codes 3 and 4, both scheme 2;
        // the dereference relies on each of these codes having a scheme.
        const auto& a = SchemeParts(*MethodScheme(2 * scheme - 1));
        const auto& b = SchemeParts(*MethodScheme(2 * scheme));
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i].promptLine, b[i].promptLine);
    }
}

// Each use string holds one character per limit field, e.g. code 12 "juu-": Cistota is shown and
// judges, Necistota and Par_1 are only shown, and Par_2 is hidden.
TEST(MethodCatalogue, LimitsShownAndJudgingPerCode) {
    // Per code: which of Cistota, Necistota, Par_1, Par_2 the kit register shows ('u'),
    // which also judge ('j'), which are hidden ('-').
    const struct {
        int code;
        const char* use;
        const char* firstCaption;
    } cases[] = {
        {0, "----", nullptr},
        {1, "j---", "Zadejte radiochem. čistotu :"},
        {2, "-j--", nullptr},
        {3, "jj--", "Zadejte radiochem. čistotu :"},
        {4, "j---", "Zadejte radiochem. čistotu :"},
        {5, "jj--", "Zadejte radiochem. čistotu :"},
        {6, "j---", "Zadejte radiochem.čistotu :"},
        {7, "j---", "Zadejte účinnost značení :"},
        {8, "j---", "Zadejte radiochem.čistotu :"},
        {9, "j---", "Zadejte radiochem.čistotu :"},
        {10, "juuu", "RCP :"},
        {11, "j---", "RCP :"},
        {12, "juu-", "RCP :"},
        {13, "juu-", "RCP :"},
        {14, "----", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto limits = MethodLimits(c.code);
        for (int f = 0; f < LimitFieldCount; ++f) {
            EXPECT_EQ(limits[f].used, c.use[f] != '-') << f;
            EXPECT_EQ(limits[f].judges, c.use[f] == 'j') << f;
            // A field has a caption exactly when it is shown, so every hidden field carries an
            // empty caption.
            EXPECT_EQ(limits[f].caption.isEmpty(), !limits[f].used) << f;
        }
        // Only the first field's caption is checked per code. Code 2 hides its first field and
        // expects an empty caption, so its Necistota caption is checked separately below.
        EXPECT_EQ(limits[0].caption, c.firstCaption ? u8(c.firstCaption) : QString());
    }
    EXPECT_EQ(MethodLimit(13, LimitField::Par_1).caption,
              u8("Redukované hydrolyzované technecium :"));
    EXPECT_EQ(MethodLimit(2, LimitField::Necistota).caption, u8("Zadejte radiochem. nečistotu :"));
}

// Writing 1 to 6 through operator[] in the order Spod_1..3, Horn_1..3 must produce Rates{1,...,6}.
// That fixes the aggregate's field order and shows that no two slots alias one field.
TEST(MethodCatalogue, RateSlotsAddressTheirOwnField) {
    Rates rates;
    const RateSlot all[] = {RateSlot::Spod_1, RateSlot::Spod_2, RateSlot::Spod_3,
                            RateSlot::Horn_1, RateSlot::Horn_2, RateSlot::Horn_3};
    float value = 1;
    for (RateSlot slot : all)
        rates[slot] = value++;
    // The extra parentheses stop the braced list's commas from splitting the macro's arguments.
    EXPECT_EQ(rates, (Rates{1, 2, 3, 4, 5, 6}));
}
