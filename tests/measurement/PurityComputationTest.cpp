/*
 * Table-driven tests for the purity arithmetic. Each Case passes a method code, six strip rates,
 * the two limits and the occasion to Evaluate. It then checks the formatted deciding and secondary
 * texts and the verdict. The rows trace how each scheme turns rates into shares, when a zero
 * divisor sum yields "?" and CannotEvaluate, and when an evaluation compares the shown two-decimal
 * value rather than the unrounded one. Further tests cover locale formatting, the verdict strings,
 * the per-part rate with background subtraction, and the background mean and count rate.
 */
#include "measurement/PurityComputation.h"

#include <gtest/gtest.h>

using namespace PurityComputation;
using MethodCatalogue::Rates;

namespace {

// A fixed en-US locale makes the expected texts use a decimal point whatever the machine's locale
// is.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Short aliases keep each table row to a line or two; P, F and X are the three verdicts in a row's
// last column.
constexpr auto Live = Occasion::Live;
constexpr auto Stored = Occasion::Stored;
constexpr auto P = Verdict::Pass;
constexpr auto F = Verdict::Fail;
constexpr auto X = Verdict::CannotEvaluate;

// One row of the table. deciding and secondary are the exact texts expected, with "?" wherever a
// quantity cannot be computed because a strip's rates sum to zero.
struct Case {
    const char* what;
    int code;
    // Worked shares for code 1 at the limit: the sum is 20 + 80 = 100, so the upper share is 80 /
    // 100 × 100 = 80.00. For code 3 with {10, 95, 0, 90, 5, 0}, strip I's lower share of 10 % and
    // strip II's upper share of 5 % leave 100 − 10 − 5 = 85.00. Negative rates enter unchanged:
    // {-10, 0, 0, 60} sums to 50 and gives 120.00 for code 1.
    Rates rates; // Spod_1, Spod_2, Spod_3, Horn_1, Horn_2, Horn_3
    // Lower limit for the deciding share: code 1 with an 80.00 share passes at 80 and fails at
    // 80.01. Codes 2 and 3 fail as soon as the limit is exceeded by 0.01.
    float cistota;
    // Upper limit: code 2 passes while the lower-part share of 20.00 is at most 20 and fails
    // against 19.99. Codes 3 and 5 apply it to their secondary pertechnetate value.
    float necistota;
    // Only codes 5 and 6 give opposite verdicts on the same rates depending on this: Live compares
    // the shown value, Stored the unrounded one.
    Occasion occasion;
    // Code 10 takes one share from each strip: {5, 90, 97, 95, 10, 3} gives 5, 10 and 3, and 100 −
    // 5 − 10 − 3 = 82.00. Codes 11 to 13 use only Spod_1 to Spod_3, so {10, 85, 5} shows 85.00 as
    // the second share.
    const char* deciding;
    // The count and order must match exactly. A code whose scheme has no secondary quantity
    // expects an empty list, such as code 4 next to code 3 on the same rates.
    std::vector<const char*> secondary;
    // Code 5 at 94.996 passes live on the shown 95.00 and fails stored against 95. Code 3 passes
    // in both occasions, and code 1 fails on the unrounded 94.996 even though it shows 95.00.
    Verdict verdict;
};

// Strip rates are written Spod_1, Spod_2, Spod_3, Horn_1, Horn_2, Horn_3.
// clang-format off
const Case cases[] = {
    // Scheme 1
    {"code 1 at the limit", 1, {20, 0, 0, 80, 0, 0}, 80, 0, Live, "80.00", {}, P},
    {"code 1 just under", 1, {20, 0, 0, 80, 0, 0}, 80.01f, 0, Live, "80.00", {}, F},
    {"code 1 unrounded even when shown 95.00", 1, {5.004f, 0, 0, 94.996f, 0, 0}, 95, 0, Live,
     "95.00", {}, F},
    {"code 1 zero sum", 1, {0, 0, 0, 0, 0, 0}, 0, 0, Live, "?", {}, X},
    {"code 2 at the limit", 2, {20, 0, 0, 80, 0, 0}, 0, 20, Live, "20.00", {}, P},
    {"code 2 over", 2, {20, 0, 0, 80, 0, 0}, 0, 19.99f, Live, "20.00", {}, F},
    {"code 2 zero sum", 2, {0, 0, 0, 0, 0, 0}, 0, 100, Live, "?", {}, X},
    // Scheme 2
    {"code 3 both limits met", 3, {10, 95, 0, 90, 5, 0}, 85, 5, Live, "85.00", {"5.00"}, P},
    {"code 3 purity short", 3, {10, 95, 0, 90, 5, 0}, 85.01f, 5, Live, "85.00", {"5.00"}, F},
    {"code 3 pertechnetate over", 3, {10, 95, 0, 90, 5, 0}, 85, 4.99f, Live, "85.00", {"5.00"},
     F},
    {"code 3 strip I zero", 3, {0, 95, 0, 0, 5, 0}, 0, 100, Live, "?", {"?"}, X},
    {"code 3 strip II zero", 3, {10, 0, 0, 90, 0, 0}, 0, 100, Live, "?", {"?"}, X},
    {"code 3 shown value, live", 3, {5.004f, 100, 0, 94.996f, 0, 0}, 95, 0, Live, "95.00",
     {"0.00"}, P},
    {"code 3 shown value, stored", 3, {5.004f, 100, 0, 94.996f, 0, 0}, 95, 0, Stored, "95.00",
     {"0.00"}, P},
    {"code 4 no pertechnetate", 4, {10, 95, 0, 90, 5, 0}, 85, 0, Live, "85.00", {}, P},
    {"code 4 strip I zero", 4, {0, 95, 0, 0, 5, 0}, 0, 0, Live, "?", {}, X},
    {"code 4 strip II zero", 4, {10, 0, 0, 90, 0, 0}, 0, 0, Live, "?", {}, X},
    {"code 4 shown value, stored", 4, {5.004f, 100, 0, 94.996f, 0, 0}, 95, 0, Stored, "95.00",
     {}, P},
    // Scheme 3
    {"code 5 passes live at 94.996", 5, {94.996f, 0, 0, 5.004f, 0, 0}, 95, 10, Live, "95.00",
     {"5.00"}, P},
    {"code 5 fails stored at 94.996", 5, {94.996f, 0, 0, 5.004f, 0, 0}, 95, 10, Stored, "95.00",
     {"5.00"}, F},
    {"code 5 pertechnetate compared as shown", 5, {94, 0, 0, 6.004f, 0, 0}, 90, 6, Live, "94.00",
     {"6.00"}, P},
    {"code 5 zero sum", 5, {0, 0, 0, 0, 0, 0}, 0, 100, Live, "?", {"?"}, X},
    {"code 6 passes live at 94.996", 6, {94.996f, 0, 0, 5.004f, 0, 0}, 95, 0, Live, "95.00", {},
     P},
    {"code 6 fails stored at 94.996", 6, {94.996f, 0, 0, 5.004f, 0, 0}, 95, 0, Stored, "95.00",
     {}, F},
    {"code 6 zero sum", 6, {0, 0, 0, 0, 0, 0}, 0, 0, Live, "?", {}, X},
    // Schemes 4 to 6
    {"code 7 at the limit", 7, {90, 0, 0, 10, 0, 0}, 90, 0, Live, "90.00", {}, P},
    {"code 7 zero sum", 7, {0, 0, 0, 0, 0, 0}, 0, 0, Live, "?", {}, X},
    {"code 8 at the limit", 8, {95, 0, 0, 5, 0, 0}, 95, 0, Live, "95.00", {}, P},
    {"code 8 zero sum", 8, {0, 0, 0, 0, 0, 0}, 0, 0, Live, "?", {}, X},
    {"code 9 short", 9, {70, 0, 0, 30, 0, 0}, 70.01f, 0, Live, "70.00", {}, F},
    {"code 9 zero sum", 9, {0, 0, 0, 0, 0, 0}, 0, 0, Live, "?", {}, X},
    // Scheme 7: a from strip 1, b from strip 2, c from strip 3
    {"code 10 at the limit", 10, {5, 90, 97, 95, 10, 3}, 82, 0, Live, "82.00",
     {"5.00", "10.00", "3.00"}, P},
    {"code 10 short", 10, {5, 90, 97, 95, 10, 3}, 82.01f, 0, Live, "82.00",
     {"5.00", "10.00", "3.00"}, F},
    {"code 10 strip 1 zero", 10, {0, 90, 97, 0, 10, 3}, 0, 0, Live, "?", {"?", "10.00", "3.00"},
     X},
    {"code 10 strip 2 zero", 10, {5, 0, 97, 95, 0, 3}, 0, 0, Live, "?", {"5.00", "?", "3.00"}, X},
    {"code 10 strip 3 zero", 10, {5, 90, 0, 95, 10, 0}, 0, 0, Live, "?", {"5.00", "10.00", "?"},
     X},
    {"code 10 all zero", 10, {0, 0, 0, 0, 0, 0}, 0, 0, Live, "?", {"?", "?", "?"}, X},
    // Scheme 8
    {"code 11 middle share", 11, {5, 90, 5, 0, 0, 0}, 90, 0, Live, "90.00", {"5.00", "5.00"}, P},
    {"code 11 all zero", 11, {0, 0, 0, 0, 0, 0}, 0, 0, Live, "?", {"?", "?"}, X},
    // Schemes 9 and 10
    {"code 12 eluate 2 share", 12, {10, 85, 5, 0, 0, 0}, 85.5f, 0, Live, "85.00",
     {"10.00", "5.00"}, F},
    {"code 12 all zero", 12, {0, 0, 0, 0, 0, 0}, 0, 0, Live, "?", {"?", "?"}, X},
    {"code 13 eluate 2 share", 13, {10, 85, 5, 0, 0, 0}, 85, 0, Live, "85.00", {"10.00", "5.00"},
     P},
    {"code 13 all zero", 13, {0, 0, 0, 0, 0, 0}, 0, 0, Live, "?", {"?", "?"}, X},
    // Rates under the background enter unchanged
    {"code 1 negative lower part", 1, {-10, 0, 0, 60, 0, 0}, 100, 0, Live, "120.00", {}, P},
    {"code 2 negative lower part", 2, {-10, 0, 0, 60, 0, 0}, 0, 0, Live, "-20.00", {}, P},
    {"code 1 negative rates summing to zero", 1, {-5, 0, 0, 5, 0, 0}, 0, 0, Live, "?", {}, X},
    {"code 11 negative middle", 11, {10, -5, 5, 0, 0, 0}, 0, 0, Live, "-50.00",
     {"100.00", "50.00"}, F},
    // Shares are divided by the sum in double; a sum rounded to single first moved the second
    // decimal at the limit (123.37 + 6.5 held in single is 129.86999..., exactly 129.87000...).
    {"code 1 unrounded sum, live", 1, {6.5f, 0, 0, 123.37f, 0, 0}, 94.995f, 0, Live, "94.99", {},
     F},
    {"code 1 unrounded sum, stored", 1, {6.5f, 0, 0, 123.37f, 0, 0}, 94.995f, 0, Stored, "94.99",
     {}, F},
    {"code 2 unrounded sum, live", 2, {123.37f, 0, 0, 6.5f, 0, 0}, 0, 94.995f, Live, "94.99", {},
     P},
    {"code 2 unrounded sum, stored", 2, {123.37f, 0, 0, 6.5f, 0, 0}, 0, 94.995f, Stored, "94.99",
     {}, P},
    {"code 6 unrounded sum, live", 6, {123.37f, 0, 0, 6.5f, 0, 0}, 95, 0, Live, "94.99", {}, F},
    {"code 6 unrounded sum, stored", 6, {123.37f, 0, 0, 6.5f, 0, 0}, 95, 0, Stored, "94.99", {},
     F},
    {"code 3 R from unrounded sums, live", 3, {13.51f, 100, 0, 256.42f, 0, 0}, 95, 0, Live,
     "94.99", {"0.00"}, F},
    {"code 3 R from unrounded sums, stored", 3, {13.51f, 100, 0, 256.42f, 0, 0}, 95, 0, Stored,
     "94.99", {"0.00"}, F},
    {"code 3 R reaches the limit only unrounded", 3, {12.01f, 100, 0, 227.95f, 0, 0}, 95, 0, Live,
     "95.00", {"0.00"}, P},
    {"code 4 R from unrounded sums, live", 4, {13.51f, 100, 0, 256.42f, 0, 0}, 95, 0, Live,
     "94.99", {}, F},
    {"code 4 R from unrounded sums, stored", 4, {13.51f, 100, 0, 256.42f, 0, 0}, 95, 0, Stored,
     "94.99", {}, F},
    {"code 10 unrounded sums, live", 10, {123.37f, 100, 100, 6.5f, 0, 0}, 5.005f, 0, Live, "5.01",
     {"94.99", "0.00", "0.00"}, P},
    {"code 10 unrounded sums, stored", 10, {123.37f, 100, 100, 6.5f, 0, 0}, 5.005f, 0, Stored,
     "5.01", {"94.99", "0.00", "0.00"}, P},
    {"code 11 unrounded sum", 11, {6.5f, 123.37f, 0, 0, 0, 0}, 94.995f, 0, Live, "94.99",
     {"5.01", "0.00"}, F},
    {"code 12 unrounded sum", 12, {6.5f, 123.37f, 0, 0, 0, 0}, 94.995f, 0, Live, "94.99",
     {"5.01", "0.00"}, F},
    {"code 13 unrounded sum, stored", 13, {6.5f, 123.37f, 0, 0, 0, 0}, 94.995f, 0, Stored,
     "94.99", {"5.01", "0.00"}, F},
    // Rates whose sum overflows a single: the shares stay what they are, never 0 (an RCP of 100).
    {"code 1 huge rates", 1, {3e38f, 0, 0, 3e38f, 0, 0}, 50, 0, Live, "50.00", {}, P},
    {"code 10 huge rates", 10, {3e38f, 100, 100, 3e38f, 0, 0}, 90, 0, Live, "50.00",
     {"50.00", "0.00", "0.00"}, F},
    {"code 11 huge rates", 11, {2e38f, 1e38f, 2e38f, 0, 0, 0}, 90, 0, Live, "20.00",
     {"40.00", "40.00"}, F},
    {"code 12 huge rates", 12, {2e38f, 2e38f, 0, 0, 0, 0}, 90, 0, Stored, "50.00",
     {"50.00", "0.00"}, F},
    {"code 13 huge rates", 13, {0, 2e38f, 2e38f, 0, 0, 0}, 50, 0, Live, "50.00",
     {"0.00", "50.00"}, P},
    // No scheme
    {"code 0", 0, {20, 0, 0, 80, 0, 0}, 0, 0, Live, "?", {}, X},
    {"code 14", 14, {20, 0, 0, 80, 0, 0}, 0, 0, Live, "?", {}, X},
};
// clang-format on

} // namespace

// SCOPED_TRACE attaches the row's description to every failure, so a failing expectation names its
// case.
TEST(PurityComputation, EveryCodeAgainstItsLimits) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rates such as 3e38 + 3e38 exceed the largest single-precision float when summed, yet the
        // rows expect plain 50.00 shares. Those rows therefore fail if the sum is formed in float.
        const Evaluation e = Evaluate(c.code, c.rates, c.cistota, c.necistota, c.occasion, english);
        EXPECT_EQ(e.deciding.text, QString::fromUtf8(c.deciding));
        // known must agree with the text: only the "?" placeholder marks a quantity as unknown.
        EXPECT_EQ(e.deciding.known, e.deciding.text != u"?");
        // ASSERT rather than EXPECT: a size mismatch ends the test before the loop below indexes
        // past the shorter vector.
        ASSERT_EQ(e.secondary.size(), c.secondary.size());
        for (size_t i = 0; i < c.secondary.size(); ++i)
            EXPECT_EQ(e.secondary[i].text, QString::fromUtf8(c.secondary[i])) << i;
        EXPECT_EQ(e.verdict, c.verdict);
    }
}

// Rates 1 to 6 make no strip sum zero, so each code from 1 to 13 yields its full list. Its length
// must equal the number of secondary captions MethodCatalogue gives that code's window.
TEST(PurityComputation, SecondaryQuantitiesMatchTheWordsOfTheWindow) {
    for (int code = 1; code <= 13; ++code) {
        const Evaluation e = Evaluate(code, Rates{1, 2, 3, 4, 5, 6}, 0, 0, Live, english);
        EXPECT_EQ(int(e.secondary.size()), MethodCatalogue::Words(code).secondary.size()) << code;
    }
}

TEST(PurityComputation, ShownTextsUseTheLocaleSeparator) {
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // The Czech locale writes a decimal comma. The same rates as the en-US code 3 row must give
    // the same numbers and the same verdict.
    const Evaluation e = Evaluate(3, Rates{10, 95, 0, 90, 5, 0}, 85, 5, Live, czech);
    EXPECT_EQ(e.deciding.text, QStringLiteral("85,00"));
    EXPECT_EQ(e.secondary.at(0).text, QStringLiteral("5,00"));
    EXPECT_EQ(e.verdict, Verdict::Pass);
    // The verdict does not depend on how the screen writes the number.
    const Evaluation live5 = Evaluate(5, Rates{94.996f, 0, 0, 5.004f, 0, 0}, 95, 10, Live, czech);
    // 94.996 still shows as 95,00 and passes live, so the live comparison does not depend on
    // parsing the shown text back.
    EXPECT_EQ(live5.deciding.text, QStringLiteral("95,00"));
    EXPECT_EQ(live5.verdict, Verdict::Pass);
}

TEST(PurityComputation, VerdictTexts) {
    // Exact window strings for the three verdicts; the presentation tests expect these same texts
    // in Label1_7.
    EXPECT_EQ(VerdictText(P), QStringLiteral("Vzorek VYHOVUJE !"));
    EXPECT_EQ(VerdictText(F), QStringLiteral("Vzorek NEVYHOVUJE !"));
    EXPECT_EQ(VerdictText(X), QStringLiteral("Vzorek NELZE VYHODNOTIT !"));
}

// Each row traces counts / liveTime − background: 1000 / 10 − 20 = 80, 100 / 10 − 20 = −10 kept
// negative, and 7 / 4 − 0 = 1.75. A live time of 0 or −1 yields 0 instead of a division.
TEST(PurityComputation, PartRateSubtractsBackgroundOnlyWithLiveTime) {
    const struct {
        int32_t counts;
        float liveTime;
        float background;
        float rate;
    } rows[] = {
        {1000, 10, 20, 80},   {1000, 0, 20, 0},  {100, 10, 20, -10},
        {0, 10, 0.5f, -0.5f}, {1000, -1, 20, 0}, {7, 4, 0, 1.75f},
    };
    // EXPECT_FLOAT_EQ allows a few ulps of difference. The streamed counts and live time identify
    // the failing row.
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(PartRate(r.counts, r.liveTime, r.background), r.rate)
            << r.counts << " " << r.liveTime;
}

// {10, 20, 30} averages to 20, and with divisor 100 gives 0.2. A list of only two rates averages
// those two, so 15. An unfinished background run or an empty list gives 0.
TEST(PurityComputation, BackgroundIsTheMeanOfTheCountsThatMeasured) {
    const struct {
        std::vector<float> rates;
        bool completed;
        double divisor; // the instrument's: 100 for the demonstration instrument
        float background;
    } rows[] = {
        {{10, 20, 30}, true, 1, 20}, {{10, 20, 30}, true, 100, 0.2f},
        {{10, 20}, true, 1, 15}, // a third count that measured nothing
        {{10, 20, 30}, false, 1, 0}, {{}, true, 1, 0},
    };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(BackgroundRate(r.rates, r.completed, r.divisor), r.background);
    // CountRate gives no value for a zero time instead of dividing by it; 500 over 10 gives 50.
    EXPECT_FALSE(CountRate(500, 0).has_value());
    EXPECT_FLOAT_EQ(CountRate(500, 10).value(), 50);
}
