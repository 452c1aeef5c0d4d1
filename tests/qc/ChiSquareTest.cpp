/*
 * Tests the numeric core of the checks: the regularized lower incomplete gamma function and its
 * inverse, the two-sided 95 % chi-square range, the scatter statistic of a set of counts, and the
 * decay factor of the check source with its 30.08-year half-life.
 */
#include "qc/ChiSquare.h"
#include "qc/Decay.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(ChiSquareTest, TheIncompleteGammaFunctionAgreesWithItsClosedForms) {
    // For a = 1, 1/2 and 2 the function has elementary forms (1 - e^-x, erf(sqrt x), 1 - (1 +
    // x)e^-x), checked from tiny to large x.
    for (double x : {1e-6, 0.01, 0.3, 1.0, 1.5, 2.0, 4.0, 9.5, 30.0, 80.0}) {
        EXPECT_NEAR(ChiSquare::RegularizedLowerGamma(1.0, x), 1.0 - std::exp(-x), 1e-13) << x;
        EXPECT_NEAR(ChiSquare::RegularizedLowerGamma(0.5, x), std::erf(std::sqrt(x)), 1e-13) << x;
        EXPECT_NEAR(ChiSquare::RegularizedLowerGamma(2.0, x), 1.0 - (1.0 + x) * std::exp(-x), 1e-13)
            << x;
    }
    EXPECT_EQ(ChiSquare::RegularizedLowerGamma(3.0, 0.0), 0.0);
    // Putting the inverse's result back into the function must return p within 1e-12, even in
    // tails as thin as 1e-6.
    for (double a : {0.5, 1.0, 4.5, 9.5, 50.0})
        for (double p : {1e-6, 0.025, 0.5, 0.975, 0.999999})
            EXPECT_NEAR(
                ChiSquare::RegularizedLowerGamma(a, ChiSquare::InverseRegularizedLowerGamma(a, p)),
                p, 1e-12)
                << a << " " << p;
}

// The range is the 2.5 % and 97.5 % quantiles; with two degrees of freedom chi-square is
// exponential with mean 2, so the p quantile is -2 ln(1 - p), exact to 1e-10.
TEST(ChiSquareTest, TheTwoSided95PercentRangeIsThatOfTheTables) {
    const struct {
        int dof;
        double low, high, tolerance;
    } cases[] = {
        {19, 8.907, 32.852, 0.0005}, // 20 counts
        {9, 2.700, 19.023, 0.0005},  // 10 counts
        {1, 0.00098207, 5.02389, 0.00001},
        {2, -2 * std::log(0.975), -2 * std::log(0.025), 1e-10}, // exponential: closed form
        {10, 3.247, 20.483, 0.0005},
        {30, 16.791, 46.979, 0.0005},
    };
    for (const auto& c : cases) {
        const ChiSquare::Range range = ChiSquare::Range95(c.dof);
        EXPECT_NEAR(range.low, c.low, c.tolerance) << c.dof;
        EXPECT_NEAR(range.high, c.high, c.tolerance) << c.dof;
    }
}

TEST(ChiSquareTest, TheStatisticOfASetOfCountsIsTheirScatterOverTheirMean) {
    // Mean 100, squares 0+100+100+25+25+0+0+64+64+0 = 378.
    const std::vector<int64_t> ten{100, 110, 90, 105, 95, 100, 100, 108, 92, 100};
    // Dividing the 378 by the mean of 100 gives 3.78.
    EXPECT_DOUBLE_EQ(*ChiSquare::Statistic(ten), 3.78);
    // A single count, or counts whose mean is zero, give no statistic; equal non-zero counts give
    // zero.
    EXPECT_FALSE(ChiSquare::Statistic(std::vector<int64_t>{5}));
    EXPECT_FALSE(ChiSquare::Statistic(std::vector<int64_t>(10, 0)));
    EXPECT_DOUBLE_EQ(*ChiSquare::Statistic(std::vector<int64_t>(10, 7)), 0.0);
}

TEST(DecayTest, TheCheckSourceHalvesInThirtyYearsAndAFewWeeks) {
    const QDateTime start(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    auto after = [&](double years) {
        return start.addMSecs(qint64(std::llround(years * Decay::SecondsPerYear * 1000.0)));
    };
    const struct {
        double years;
        double factor;
    } cases[] = {
        {0, 1.0},
        {30.08, 0.5},
        {60.16, 0.25},
        {1, 0.97722002},            // 2^(-1/30.08)
        {10, 0.79418840},           // 2^(-10/30.08)
        {-30.08, 2.0},              // a date before the reference
        {1.0 / 365.25, 0.99993691}, // one day
    };
    // Each factor is 2^(-years/30.08), e.g. one year gives 0.97722; a date before the reference
    // gives a factor above one, 2 for minus one half-life.
    for (const auto& c : cases)
        EXPECT_NEAR(Decay::Factor(start, after(c.years)), c.factor, 1e-8) << c.years;
    // Corrected scales a rate by the factor, so 1000 after one half-life becomes 500.
    EXPECT_NEAR(Decay::Corrected(1000.0, start, after(30.08)), 500.0, 1e-6);
}
