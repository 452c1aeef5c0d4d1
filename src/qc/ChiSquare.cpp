/*
 * Computes the regularized lower incomplete gamma function and its inverse, and from them the
 * chi-square quantiles and the dispersion statistic that judge a counting-precision test. P(a, x)
 * uses a power series below x = a + 1 and, above it, one minus a continued fraction, since each
 * converges fast on its own side. The inverse first brackets the root, then refines it by Newton
 * steps kept inside the bracket. Quantile treats chi-square with k degrees of freedom as gamma
 * with shape k/2, and doubles the result.
 */
#include "qc/ChiSquare.h"

#include <cmath>
#include <limits>

namespace ChiSquare {

namespace {

// The cap applies to both expansions and to the inverse. Epsilon is the relative size below which
// a further term stops mattering. Tiny keeps the continued fraction's divisors away from zero.
constexpr int MaxIterations = 500;
constexpr double Epsilon = 1e-15;
constexpr double Tiny = 1e-300;

// Series of P(a, x), converging fast for x < a + 1.
double LowerSeries(double a, double x) {
    // Sums x^n / (a (a+1) ... (a+n)). The prefactor x^a e^-x / Gamma(a) is formed in logarithms,
    // so large a or x do not overflow.
    double term = 1.0 / a;
    double sum = term;
    for (int n = 1; n < MaxIterations; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * Epsilon)
            break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Continued fraction of Q(a, x) = 1 - P(a, x) (modified Lentz), for x >= a + 1.
double UpperFraction(double a, double x) {
    double b = x + 1.0 - a;
    // The modified Lentz scheme starts c at a huge value. Both c and d are clamped to Tiny
    // whenever they come near zero, so that no step divides by zero.
    double c = 1.0 / Tiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < MaxIterations; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < Tiny)
            d = Tiny;
        c = b + an / c;
        if (std::fabs(c) < Tiny)
            c = Tiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < Epsilon)
            break;
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

} // namespace

double RegularizedLowerGamma(double a, double x) {
    // The negated comparison also sends NaN to 0.
    if (!(x > 0.0))
        return 0.0;
    if (x < a + 1.0)
        return LowerSeries(a, x);
    return 1.0 - UpperFraction(a, x);
}

double InverseRegularizedLowerGamma(double a, double p) {
    if (!(p > 0.0))
        return 0.0;
    if (!(p < 1.0))
        return std::numeric_limits<double>::infinity();
    // Bracket the root, then Newton steps that fall back to halving whenever a step would leave
    // the bracket; P rises monotonically in x, so this always converges.
    double low = 0.0;
    double high = std::max(1.0, a);
    // Doubling high until P(a, high) >= p puts the root inside [low, high], since P rises in x.
    while (RegularizedLowerGamma(a, high) < p)
        high *= 2.0;
    double x = 0.5 * (low + high);
    const double logGammaA = std::lgamma(a);
    for (int i = 0; i < MaxIterations; ++i) {
        const double f = RegularizedLowerGamma(a, x) - p;
        if (f < 0.0)
            low = x;
        else
            high = x;
        // The derivative of P in x, x^(a-1) e^-x / Gamma(a). Gamma(a) is computed once, outside
        // the loop.
        const double density = std::exp((a - 1.0) * std::log(x) - x - logGammaA);
        double next = density > 0.0 ? x - f / density : 0.5 * (low + high);
        if (!(next > low && next < high))
            next = 0.5 * (low + high);
        // Stops when the step, or the bracket's width, has shrunk to a relative 1e-14.
        if (std::fabs(next - x) <= 1e-14 * std::max(1.0, x) || high - low <= 1e-14 * high)
            return next;
        x = next;
    }
    return x;
}

double Quantile(double p, int degreesOfFreedom) {
    // Example: for 10 counts there are 9 degrees of freedom, so the gamma shape is 4.5.
    return 2.0 * InverseRegularizedLowerGamma(0.5 * degreesOfFreedom, p);
}

Range Range95(int degreesOfFreedom) {
    return Range{Quantile(0.025, degreesOfFreedom), Quantile(0.975, degreesOfFreedom)};
}

std::optional<double> Statistic(std::span<const int64_t> counts) {
    // Fewer than two counts give no degree of freedom, and a zero mean would divide by zero.
    // Example: counts 100, 110 and 90 give mean 100, squares 0 + 100 + 100 = 200, and a statistic
    // of 2.0.
    if (counts.size() < 2)
        return std::nullopt;
    double sum = 0.0;
    for (int64_t n : counts)
        sum += double(n);
    const double mean = sum / double(counts.size());
    if (!(mean > 0.0))
        return std::nullopt;
    double squares = 0.0;
    for (int64_t n : counts)
        squares += (double(n) - mean) * (double(n) - mean);
    return squares / mean;
}

} // namespace ChiSquare
