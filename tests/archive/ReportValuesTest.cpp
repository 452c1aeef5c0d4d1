/*
 * Checks ComputeReportValues against a table with a judged and an unjudged case for each method
 * code from 1 to 13, plus codes outside that range. A second test checks that its judged flag
 * agrees with PurityComputation::Evaluate's verdict for the same rates. Each case gives the six
 * strip rates, the expected a, b, c and RCP, the judged flag and which of the three shares are
 * known. The second test reuses the same table but only for codes 1 to 13.
 */
#include "archive/ReportValues.h"
#include "measurement/PurityComputation.h"

#include <gtest/gtest.h>

namespace {

// U is ReportUnknown, so the expected columns read the same way as the values the report holds
// where a share cannot be computed.
constexpr float U = ReportUnknown;

// One row of the table; what labels it in the failure trace.
struct Case {
    const char* what;
    int method;
    // The six rates go in this order to both ComputeReportValues and Rates. In the first method 1
    // case, S1 = 20 and H1 = 80 give an expected a of 80, the upper share of the sum 100.
    float S1, S2, S3, H1, H2, H3;
    float a, b, c, RCP;
    bool judged;
    // All three shares are known by default. Only unjudged cases of methods 10 to 13 override
    // this.
    std::array<bool, 3> known = {true, true, true};
};

// clang-format off
const Case cases[] = {
    {"1: upper share",               1, 20, 0, 0, 80, 0, 0,     80, 0, 0, 0, true},
    {"1: zero sum",                  1, 0, 0, 0, 0, 0, 0,       U, U, 0, 0, false},
    {"2: lower share",               2, 20, 0, 0, 80, 0, 0,     20, 0, 0, 0, true},
    {"2: zero sum",                  2, 0, 5, 0, 0, 5, 0,       U, U, 0, 0, false},
    {"3: purity and pertechnetate",  3, 10, 95, 0, 90, 5, 0,    85, 5, 0, 0, true},
    {"3: strip II zero",             3, 10, 0, 0, 90, 0, 0,     U, U, 0, 0, false},
    {"4: purity, no pertechnetate",  4, 10, 95, 0, 90, 5, 0,    85, 0, 0, 0, true},
    {"4: strip I zero",              4, 0, 95, 0, 0, 5, 0,      U, U, 0, 0, false},
    {"5: lower and upper share",     5, 95, 0, 0, 5, 0, 0,      95, 5, 0, 0, true},
    {"5: zero sum",                  5, 0, 0, 0, 0, 0, 0,       U, U, 0, 0, false},
    {"6: lower share",               6, 95, 0, 0, 5, 0, 0,      95, 0, 0, 0, true},
    {"6: zero sum",                  6, 0, 0, 0, 0, 0, 0,       U, U, 0, 0, false},
    {"7: sediment",                  7, 60, 0, 0, 40, 0, 0,     60, 0, 0, 0, true},
    {"7: zero sum leaves b 0",       7, 0, 0, 0, 0, 0, 0,       U, 0, 0, 0, false},
    {"8: non-aqueous",               8, 30, 0, 0, 70, 0, 0,     30, 0, 0, 0, true},
    {"8: zero sum",                  8, 0, 0, 0, 0, 0, 0,       U, 0, 0, 0, false},
    {"9: filter",                    9, 99, 0, 0, 1, 0, 0,      99, 0, 0, 0, true},
    {"9: rates cancel out",          9, 5, 0, 0, -5, 0, 0,      U, 0, 0, 0, false},
    {"10: three strips",             10, 5, 90, 80, 95, 10, 20, 5, 10, 20, 65, true},
    {"10: all zero",                 10, 0, 0, 0, 0, 0, 0,      0, 0, 0, 100, false, {false, false, false}},
    {"10: strip 3 zero",             10, 5, 90, 0, 95, 10, 0,   5, 10, 0, 85, false, {true, true, false}},
    {"11: lower, middle, upper",     11, 5, 90, 5, 0, 0, 0,     5, 5, 0, 90, true},
    {"11: all zero",                 11, 0, 0, 0, 0, 0, 0,      0, 0, 0, 100, false, {false, false, true}},
    {"12: three eluates",            12, 10, 80, 10, 0, 0, 0,   10, 80, 10, 80, true},
    {"12: all zero",                 12, 0, 0, 0, 0, 0, 0,      0, 0, 0, 0, false, {false, false, false}},
    {"13: eluates and residue",      13, 20, 70, 10, 0, 0, 0,   20, 70, 10, 70, true},
    {"13: all zero",                 13, 0, 0, 0, 0, 0, 0,      0, 0, 0, 0, false, {false, false, false}},
    {"0: no method",                 0, 20, 0, 0, 80, 0, 0,     0, 0, 0, 0, true},
    {"14: unknown code",             14, 20, 0, 0, 80, 0, 0,    0, 0, 0, 0, true},
    {"-3: unknown code",             -3, 0, 0, 0, 0, 0, 0,      0, 0, 0, 0, true},
};
// clang-format on

TEST(ReportValues, EveryMethodWithAndWithoutItsSums) {
    // All cases run in one test, so SCOPED_TRACE tags each failed expectation with its case's
    // label.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ReportValues v = ComputeReportValues(k.method, k.S1, k.S2, k.S3, k.H1, k.H2, k.H3);
        // EXPECT_FLOAT_EQ allows a few ULPs, so shares computed by division still match the round
        // table values.
        EXPECT_FLOAT_EQ(v.a, k.a);
        EXPECT_FLOAT_EQ(v.b, k.b);
        EXPECT_FLOAT_EQ(v.c, k.c);
        EXPECT_FLOAT_EQ(v.RCP, k.RCP);
        EXPECT_EQ(v.judged, k.judged);
        // The whole array is compared, so a case with every share unknown differs from one with
        // only the third unknown.
        EXPECT_EQ(v.shareKnown, k.known);
    }
}

// The report judges exactly where the result window judges: a row the window shows as
// "Vzorek NELZE VYHODNOTIT !" is never printed as a result.
TEST(ReportValues, JudgedWhereTheResultWindowJudges) {
    for (const Case& k : cases) {
        // Codes 0, 14 and -3 are judged in the table, but Evaluate is only compared on codes 1 to
        // 13.
        if (k.method < 1 || k.method > 13)
            continue;
        SCOPED_TRACE(k.what);
        const MethodCatalogue::Rates rates{k.S1, k.S2, k.S3, k.H1, k.H2, k.H3};
        // The 0, the 100 and the Stored occasion are the same for every case. Only the verdict is
        // compared.
        const auto e = PurityComputation::Evaluate(k.method, rates, 0, 100,
                                                   PurityComputation::Occasion::Stored);
        const ReportValues v = ComputeReportValues(k.method, k.S1, k.S2, k.S3, k.H1, k.H2, k.H3);
        // judged must be true exactly where the verdict is anything but CannotEvaluate.
        EXPECT_EQ(v.judged, e.verdict != PurityComputation::Verdict::CannotEvaluate);
    }
}

} // namespace
