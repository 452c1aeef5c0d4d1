/*
 * Checks CountingUncertainty, which turns the stored raw counts of a result into an expanded
 * uncertainty (k = 2) for its deciding and secondary quantities. Each test builds a StoredCount
 * list with the local helpers: background counts first, then fraction counts. That list is passed
 * with a ResultRecord whose Metoda selects the scheme. The tests cover hand-derived values per
 * scheme, the choice between the Poisson and scatter background terms, the reasons a result is
 * unavailable, and the flag for a limit inside the interval. They also cover how limits pair with
 * quantities in PurityComputation::Evaluate, and a Monte Carlo check of coverage.
 */
#include "measurement/CountingUncertainty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

using MethodCatalogue::RateSlot;

namespace {

// Real and live time are set equal, so the rate is counts / liveTime. With completed = false the
// series counts as stopped early, and the third case of AResultWithoutItsCountsHasNoUncertainty
// shows Compute then subtracting no background.
StoredCount Background(int number, int32_t counts, float liveTime, bool completed = true) {
    StoredCount count;
    count.kind = StoredCount::Kind::Background;
    count.number = number;
    count.realTime = count.liveTime = liveTime;
    count.windowCounts = counts;
    count.completed = completed;
    return count;
}

// background is the rate already subtracted from this fraction. A nonzero value with no background
// counts in the list makes Compute report the result unavailable.
StoredCount Fraction(const QString& slot, int32_t counts, float liveTime, float background) {
    StoredCount count;
    count.kind = StoredCount::Kind::Fraction;
    count.part = slot;
    count.realTime = count.liveTime = liveTime;
    count.windowCounts = counts;
    count.backgroundRate = background;
    return count;
}

// Only the method code and the two limits are filled; Cistota and Necistota default to 0 and 100
// for tests that do not look at the verdict flag.
ResultRecord Row(int code, float cistota = 0, float necistota = 100) {
    ResultRecord row;
    row.Metoda = code;
    row.Cistota = cistota;
    row.Necistota = necistota;
    return row;
}

// The coverage test turns an index into this table straight into RateSlot(s), so this order must
// match the slot numbering.
const char* const SlotNames[] = {"Spod_1", "Spod_2", "Spod_3", "Horn_1", "Horn_2", "Horn_3"};

} // namespace

// Each scheme by hand: counts of 100 s, a background of three counts of 400 (4 s-1, Poisson
// u = sqrt(3 x 400) / 100 / 3 = 0,11547 s-1), each rate R = N / 100 - 4 with u = sqrt(N) / 100.
// U = 2 sqrt(sum (df/dR_i)^2 u_i^2 + (sum df/dR_i)^2 u_B^2) with the derivatives written out:
//   share x/(x+y):       d/dx = 100 y/T^2, d/dy = -100 x/T^2
//   RCP of scheme 2, 7:  100 minus the impurity shares of each strip
//   schemes 8-10:        100 S2/T with T = S1+S2+S3: d/dS2 = 100 (S1+S3)/T^2, d/dS1,3 = -100 S2/T^2
TEST(CountingUncertaintyTest, EachSchemeGivesTheHandComputedUncertainty) {
    // Each row gives a method code, its raw 100 s counts per slot, the expected value, the
    // deciding U, and the U of each secondary quantity in the order Compute returns them.
    const struct {
        int code; // one of each scheme
        std::vector<std::pair<const char*, int32_t>> counts;
        double value, expanded;
        std::vector<double> secondary; // U of each secondary quantity
    } cases[] = {
        // 1: H/(S+H) = 190/200
        {1, {{"Spod_1", 1400}, {"Horn_1", 19400}}, 95.0, 0.376829, {}},
        // 2: 100 - 100 x 6/196 - 100 x 10/190; the second strip's upper share 5,26 %
        {3,
         {{"Spod_1", 1000}, {"Horn_1", 19400}, {"Spod_2", 18400}, {"Horn_2", 1400}},
         91.675618,
         0.541048,
         {0.395854}},
        // 3: S/(S+H) = 190/200 and pertechnetate 10/200
        {5, {{"Spod_1", 19400}, {"Horn_1", 1400}}, 95.0, 0.376829, {0.376829}},
        // 4-6: the first part's share
        {7, {{"Spod_1", 40400}, {"Horn_1", 2400}}, 95.238095, 0.232195, {}},
        {8, {{"Spod_1", 10400}, {"Horn_1", 1400}}, 90.909091, 0.663632, {}},
        {9, {{"Spod_1", 30400}, {"Horn_1", 400}}, 100.0, 0.153960, {}},
        // 7: three strips, impurities 10/200, 5/195, 10/190
        {10,
         {{"Spod_1", 1400},
          {"Horn_1", 19400},
          {"Spod_2", 19400},
          {"Horn_2", 900},
          {"Spod_3", 18400},
          {"Horn_3", 1400}},
         87.172740,
         0.687709,
         {0.376829, 0.322254, 0.395854}},
        // 8-10: three parts, the middle one's share
        {11,
         {{"Spod_1", 1400}, {"Spod_2", 30400}, {"Spod_3", 900}},
         95.238095,
         0.324678,
         {0.242038, 0.200840}},
        {12,
         {{"Spod_1", 900}, {"Spod_2", 20400}, {"Spod_3", 2400}},
         88.888889,
         0.505154,
         {0.279379, 0.419975}},
        {13,
         {{"Spod_1", 2400}, {"Spod_2", 25400}, {"Spod_3", 1400}},
         89.285714,
         0.434283,
         {0.341697, 0.271385}},
    };
    // Worked for code 1: the rates are S = 14 - 4 = 10 and H = 194 - 4 = 190. The sensitivities
    // are 100 S/T^2 = 0,025 and -100 H/T^2 = -0,475, summing to -0,45. With u_H = 1,3928, u_S =
    // 0,37417 and u_B = 0,11547, u^2 = 0,00121 + 0,03159 + 0,00270 = 0,03550, so U = 2 x 0,18842 =
    // 0,3768.
    for (const auto& c : cases) {
        // Every case gets the same three background counts of 400 in 100 s, and each fraction is
        // given background 4 s-1. So backgroundUncertainty must come out 0,11547 each time.
        std::vector<StoredCount> counts{Background(1, 400, 100), Background(2, 400, 100),
                                        Background(3, 400, 100)};
        for (const auto& [slot, n] : c.counts)
            counts.push_back(Fraction(QString::fromLatin1(slot), n, 100, 4.0f));
        const CountingUncertainty::Outcome out = CountingUncertainty::Compute(Row(c.code), counts);
        ASSERT_TRUE(out.available) << c.code << " " << out.reason.toStdString();
        EXPECT_NEAR(out.deciding.value, c.value, 1e-4) << c.code;
        // U and each secondary U are compared as ratios, a relative tolerance of 0,1 %, while the
        // value is held to an absolute 1e-4.
        EXPECT_NEAR(out.deciding.expanded / c.expanded, 1.0, 1e-3) << c.code;
        ASSERT_EQ(out.secondary.size(), c.secondary.size()) << c.code;
        for (size_t i = 0; i < c.secondary.size(); ++i)
            EXPECT_NEAR(out.secondary[i].expanded / c.secondary[i], 1.0, 1e-3)
                << c.code << " " << i;
        EXPECT_NEAR(out.backgroundUncertainty, 0.1154700, 1e-6);
        // Every case lists Spod_1 first, so counts[0] is its count. The expected rate uncertainty
        // sqrt(N)/100 is the fraction's own Poisson term, without the background.
        EXPECT_NEAR(double(out.rateUncertainty.Spod_1), std::sqrt(double(c.counts[0].second)) / 100,
                    1e-5);
    }
}

TEST(CountingUncertaintyTest, TheBackgroundTakesItsScatterWhereThatIsLarger) {
    const StoredCount even[] = {Background(1, 400, 100), Background(2, 400, 100),
                                Background(3, 400, 100)};
    // This series has the same 1200 counts in total as even, so its Poisson term is also 0,11547,
    // but the scatter term is larger and wins.
    const StoredCount spread[] = {Background(1, 300, 100), Background(2, 400, 100),
                                  Background(3, 500, 100)};
    auto of = [](const StoredCount(&series)[3]) {
        return std::vector<const StoredCount*>{&series[0], &series[1], &series[2]};
    };
    EXPECT_NEAR(CountingUncertainty::BackgroundUncertainty(of(even), false), 0.1154700, 1e-6);
    // Rates 3, 4, 5: s^2 / n = 1 / 3.
    EXPECT_NEAR(CountingUncertainty::BackgroundUncertainty(of(spread), false), 0.5773503, 1e-6);
    // With the second argument true, the expected value is exactly a hundredth of the one with
    // false.
    EXPECT_NEAR(CountingUncertainty::BackgroundUncertainty(of(spread), true), 0.005773503, 1e-8);
    // A single count has no scatter, so only Poisson applies: sqrt(400)/100 = 0,2 s-1. An empty
    // list gives 0.
    EXPECT_NEAR(CountingUncertainty::BackgroundUncertainty({&even[0]}, false), 0.2, 1e-9);
    EXPECT_EQ(CountingUncertainty::BackgroundUncertainty({}, false), 0.0);

    // The larger background uncertainty reaches the result through every fraction at once:
    // for a share x/(x+y) its sensitivity is 100 (y - x)/T^2.
    std::vector<StoredCount> counts(std::begin(spread), std::end(spread));
    counts.push_back(Fraction(QStringLiteral("Spod_1"), 1400, 100, 4));
    counts.push_back(Fraction(QStringLiteral("Horn_1"), 19400, 100, 4));
    const auto out = CountingUncertainty::Compute(Row(1), counts);
    // For code 1 with S = 10, H = 190 and T = 200, the sensitivities are 100 x 10/40000 for H and
    // 100 x 190/40000 for S. The background's sensitivity is their signed sum, 100 x 180/40000 =
    // 0,45, and here it carries the scatter value 0,57735.
    const double u2 = std::pow(100.0 * 10 / 40000 * std::sqrt(19400.0) / 100, 2) +
                      std::pow(100.0 * 190 / 40000 * std::sqrt(1400.0) / 100, 2) +
                      std::pow(100.0 * 180 / 40000 * 0.5773503, 2);
    EXPECT_NEAR(out.deciding.expanded, 2 * std::sqrt(u2), 1e-3);
}

TEST(CountingUncertaintyTest, AResultWithoutItsCountsHasNoUncertainty) {
    // With an empty count list there is no uncertainty, and Text of the empty deciding quantity is
    // an empty string.
    auto out = CountingUncertainty::Compute(Row(1), {});
    EXPECT_FALSE(out.available);
    EXPECT_EQ(out.reason, QStringLiteral("Výsledek byl uložen bez spekter."));
    EXPECT_TRUE(CountingUncertainty::Text(out.deciding).isEmpty());

    // A background subtracted without its counts (kept from an earlier run of the program).
    out = CountingUncertainty::Compute(Row(1), {Fraction(QStringLiteral("Spod_1"), 1400, 100, 4),
                                                Fraction(QStringLiteral("Horn_1"), 19400, 100, 4)});
    EXPECT_FALSE(out.available);
    EXPECT_EQ(out.reason, QStringLiteral("Pozadí výsledku nemá uložená měření."));

    // A background series stopped before its end subtracts nothing: only the fractions count.
    out = CountingUncertainty::Compute(Row(1),
                                       {Background(1, 400, 100), Background(2, 100, 25, false),
                                        Fraction(QStringLiteral("Spod_1"), 1000, 100, 0),
                                        Fraction(QStringLiteral("Horn_1"), 19000, 100, 0)});
    ASSERT_TRUE(out.available);
    EXPECT_EQ(out.backgroundUncertainty, 0.0);
    // Rates of 1000/100 = 10 and 19000/100 = 190, with nothing subtracted, give the same T = 200
    // and sensitivities as the full case but no background term.
    const double u2 = std::pow(100.0 * 10 / 40000 * std::sqrt(19000.0) / 100, 2) +
                      std::pow(100.0 * 190 / 40000 * std::sqrt(1000.0) / 100, 2);
    EXPECT_NEAR(out.deciding.expanded, 2 * std::sqrt(u2), 1e-4);

    // Nothing counted at all cannot be evaluated.
    out = CountingUncertainty::Compute(Row(1), {Fraction(QStringLiteral("Spod_1"), 0, 100, 0),
                                                Fraction(QStringLiteral("Horn_1"), 0, 100, 0)});
    // Both rates and their sum are 0, so no share exists, and Compute reports the result
    // unavailable with its own reason.
    EXPECT_FALSE(out.available);
    EXPECT_EQ(out.reason, QStringLiteral("Výsledek nelze vyhodnotit."));
}

TEST(CountingUncertaintyTest, AVerdictIsFlaggedWhenItsLimitLiesWithinTheInterval) {
    const std::vector<StoredCount> strip{Background(1, 400, 100), Background(2, 400, 100),
                                         Background(3, 400, 100),
                                         Fraction(QStringLiteral("Spod_1"), 1400, 100, 4),
                                         Fraction(QStringLiteral("Horn_1"), 19400, 100, 4)};
    // Code 1: RCP 95,00 ± 0,38 against Cistota; code 2: the lower share 5,00 ± 0,38 against
    // Necistota (its Cistota is not a limit of it).
    const struct {
        int code;
        float cistota, necistota;
        bool flagged;
    } cases[] = {
        {1, 95.2f, 0, true},   {1, 94.7f, 0, true},    {1, 94.5f, 100, false}, {1, 95.5f, 0, false},
        {2, 5.0f, 5.3f, true}, {2, 5.0f, 6.0f, false}, {2, 0, 4.7f, true},
    };
    // The flag is set when a judging limit lies within value ± U. For code 1 the interval is 95,00
    // ± 0,377, about 94,62 to 95,38, so 95,2 and 94,7 fall inside while 94,5 and 95,5 fall
    // outside. For code 2 the lower share 5,00 has the same U, so Necistota 5,3 and 4,7 fall
    // inside and 6,0 outside.
    for (const auto& c : cases) {
        const auto out = CountingUncertainty::Compute(Row(c.code, c.cistota, c.necistota), strip);
        ASSERT_TRUE(out.available);
        EXPECT_EQ(out.verdictWithinUncertainty, c.flagged)
            << c.code << " " << c.cistota << " " << c.necistota;
    }
    // Code 3: the pertechnetate share 5,26 ± 0,40 of the second strip against Necistota.
    std::vector<StoredCount> strips{Background(1, 400, 100), Background(2, 400, 100),
                                    Background(3, 400, 100)};
    for (const auto& [slot, n] : std::vector<std::pair<const char*, int32_t>>{
             {"Spod_1", 1000}, {"Horn_1", 19400}, {"Spod_2", 18400}, {"Horn_2", 1400}})
        strips.push_back(Fraction(QString::fromLatin1(slot), n, 100, 4));
    // Strip 2's share is 10/190 = 5,263 with U 0,396, spanning about 4,87 to 5,66, so 5,5 falls
    // inside and 6,0 outside. In the last call, Cistota 91,5 lies within the deciding 91,676 ±
    // 0,541, so that limit sets the flag too.
    EXPECT_TRUE(CountingUncertainty::Compute(Row(3, 80, 5.5f), strips).verdictWithinUncertainty);
    EXPECT_FALSE(CountingUncertainty::Compute(Row(3, 80, 6.0f), strips).verdictWithinUncertainty);
    EXPECT_TRUE(CountingUncertainty::Compute(Row(3, 91.5f, 50), strips).verdictWithinUncertainty);

    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // Text prints only the ± part with the locale's decimal comma; here U = 0,3768 is shown as "±
    // 0,38".
    EXPECT_EQ(
        CountingUncertainty::Text(CountingUncertainty::Compute(Row(1), strip).deciding, czech),
        QStringLiteral("± 0,38"));
}

// The limits are paired with the quantities in the order the catalogue lists the judging limits
// (the deciding quantity first). Evaluate must agree: moving that limit across that quantity's
// value, with every other limit out of the way, turns the verdict.
TEST(CountingUncertaintyTest, EachJudgingLimitJudgesTheQuantityItIsPairedWith) {
    // Every slot is given a nonzero rate, so each method has all its inputs and its deciding
    // quantity is known.
    MethodCatalogue::Rates rates;
    rates.Spod_1 = 17;
    rates.Horn_1 = 313;
    rates.Spod_2 = 281;
    rates.Horn_2 = 23;
    rates.Spod_3 = 29;
    rates.Horn_3 = 19;
    for (int code = 1; code < MethodCatalogue::MethodCount; ++code) {
        const auto e =
            PurityComputation::Evaluate(code, rates, 0, 100, PurityComputation::Occasion::Stored);
        ASSERT_TRUE(e.deciding.known) << code;
        const auto limits = MethodCatalogue::MethodLimits(code);
        size_t judged = 0;
        // Field 0 is the Cistota limit and field 1 the Necistota limit. Judging fields are paired
        // in turn with the deciding quantity and then with the secondary ones, which judged
        // counts.
        for (size_t field = 0; field < 2; ++field) {
            if (!limits[field].judges)
                continue;
            const float value = judged == 0 ? e.deciding.value : e.secondary[judged - 1].value;
            ++judged;
            auto verdict = [&](float limit) {
                // The other limit stays at -1000 or 1000, far from any share, so only the limit
                // under test can change the verdict.
                float cistota = -1000;
                float necistota = 1000;
                (field == 0 ? cistota : necistota) = limit;
                return PurityComputation::Evaluate(code, rates, cistota, necistota,
                                                   PurityComputation::Occasion::Stored)
                    .verdict;
            };
            // Moving the limit 0,05 to either side of the value must flip the verdict, which shows
            // the limit is compared with that very quantity.
            EXPECT_NE(verdict(value - 0.05f), verdict(value + 0.05f)) << code << " " << field;
        }
        EXPECT_GE(judged, 1u) << code;
    }
}

// Poisson counts around known rates, 10 000 times per scheme: the interval value ± U (k = 2)
// holds the true value about 95 % of the time (95,45 % for a normal distribution).
TEST(CountingUncertaintyTest, TheIntervalCoversTheTrueValueAsOftenAsItShould) {
    // A background of 5 s-1 counted three times for 60 s gives Poisson means of 300 per count.
    // Each fraction's mean is (rate + 5) x 60, for example 35 x 60 = 2100 for Spod_1 of code 1.
    constexpr int Repetitions = 10000;
    constexpr float BackgroundRate = 5;   // s-1
    constexpr double BackgroundTime = 60; // three counts
    constexpr double SampleTime = 60;
    const struct {
        int code;
        std::vector<std::pair<const char*, double>> rates; // s-1, background subtracted
    } cases[] = {
        {1, {{"Spod_1", 30}, {"Horn_1", 570}}},
        {3, {{"Spod_1", 20}, {"Horn_1", 480}, {"Spod_2", 460}, {"Horn_2", 25}}},
        {5, {{"Spod_1", 570}, {"Horn_1", 30}}},
        {7, {{"Spod_1", 800}, {"Horn_1", 60}}},
        {8, {{"Spod_1", 300}, {"Horn_1", 20}}},
        {9, {{"Spod_1", 500}, {"Horn_1", 40}}},
        {10,
         {{"Spod_1", 20},
          {"Horn_1", 480},
          {"Spod_2", 470},
          {"Horn_2", 15},
          {"Spod_3", 450},
          {"Horn_3", 25}}},
        {11, {{"Spod_1", 20}, {"Spod_2", 560}, {"Spod_3", 25}}},
        {12, {{"Spod_1", 15}, {"Spod_2", 600}, {"Spod_3", 30}}},
        {13, {{"Spod_1", 30}, {"Spod_2", 550}, {"Spod_3", 20}}},
    };
    // A fixed seed keeps the draws the same from run to run with the same standard library.
    std::mt19937_64 random(2026);
    for (const auto& c : cases) {
        MethodCatalogue::Rates truth;
        // The true rates are found by matching each slot name against SlotNames; slots the case
        // does not list are left untouched.
        for (const auto& [slot, rate] : c.rates)
            for (size_t s = 0; s < 6; ++s)
                if (QLatin1String(SlotNames[s]) == QLatin1String(slot))
                    truth[RateSlot(s)] = float(rate);
        // The true value comes from the noise-free rates through the same Evaluate, so coverage
        // measures only the counting noise.
        const double trueValue =
            PurityComputation::Evaluate(c.code, truth, 0, 100, PurityComputation::Occasion::Stored)
                .deciding.value;
        std::poisson_distribution<int32_t> background(BackgroundRate * BackgroundTime);
        std::vector<std::poisson_distribution<int32_t>> fractions;
        std::vector<StoredCount> counts;
        // Counts 0 to 2 are the backgrounds and counts from 3 on are the fractions in c.rates
        // order, so fractions[f] fills counts[3 + f].
        for (int n = 1; n <= 3; ++n)
            counts.push_back(Background(n, 0, float(BackgroundTime)));
        for (const auto& [slot, rate] : c.rates) {
            fractions.emplace_back((rate + BackgroundRate) * SampleTime);
            counts.push_back(Fraction(QString::fromLatin1(slot), 0, float(SampleTime), 0));
        }
        const ResultRecord row = Row(c.code);
        int covered = 0;
        for (int i = 0; i < Repetitions; ++i) {
            double sum = 0;
            for (size_t n = 0; n < 3; ++n) {
                counts[n].windowCounts = background(random);
                sum += counts[n].windowCounts / BackgroundTime;
            }
            for (size_t f = 0; f < fractions.size(); ++f) {
                counts[3 + f].windowCounts = fractions[f](random);
                // Each fraction subtracts the mean of this repetition's three background rates, so
                // the background's own noise enters the value, as in a real run.
                counts[3 + f].backgroundRate = float(sum / 3);
            }
            const auto out = CountingUncertainty::Compute(row, counts);
            if (out.available && std::fabs(out.deciding.value - trueValue) <= out.deciding.expanded)
                ++covered;
        }
        const double coverage = 100.0 * covered / Repetitions;
        // The band of 93 to 97 % around the nominal 95 % allows for the binomial spread of 10 000
        // trials, about 0,22 % per standard deviation.
        EXPECT_GE(coverage, 93.0) << c.code;
        EXPECT_LE(coverage, 97.0) << c.code;
        // RecordProperty stores each code's coverage in the test report.
        RecordProperty("coverage_code_" + std::to_string(c.code), std::to_string(coverage));
    }
}
