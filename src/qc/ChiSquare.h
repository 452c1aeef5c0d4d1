#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The chi-square test of counting precision: N counts of the same source for the same time,
// chi2 = sum (n_i - mean)^2 / mean, accepted when it lies in the two-sided 95 % range of the
// chi-square distribution with N - 1 degrees of freedom. The range is computed here (inverse
// of the regularized incomplete gamma function), not looked up in a table.
namespace ChiSquare {

// P(a, x): the regularized lower incomplete gamma function, a > 0, x >= 0.
double RegularizedLowerGamma(double a, double x);
// The x with P(a, x) = p, for a > 0 and 0 < p < 1.
double InverseRegularizedLowerGamma(double a, double p);
// The p-quantile of the chi-square distribution with dof degrees of freedom.
double Quantile(double p, int degreesOfFreedom);

struct Range {
    double low = 0;
    double high = 0;
    bool contains(double value) const { return value >= low && value <= high; }
};
// The two-sided 95 % range: the 2.5 % and 97.5 % quantiles.
Range Range95(int degreesOfFreedom);

// The statistic of a set of counts; nothing for fewer than two counts or a mean of zero.
std::optional<double> Statistic(std::span<const int64_t> counts);

} // namespace ChiSquare
