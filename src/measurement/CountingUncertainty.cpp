/*
 * Computes expanded counting uncertainties of a stored result by numeric propagation. Compute
 * turns the background series and each used fraction count into rates and inputs: one input per
 * fraction and one background input shared by all fractions. It evaluates the method at the stored
 * rates, then moves each input up and down and turns each difference into a variance contribution
 * for every quantity. BackgroundUncertainty supplies the background input's standard uncertainty,
 * and Text and NearLimitText format the outcome for the result window.
 */
#include "measurement/CountingUncertainty.h"

#include "measurement/StoredRecomputation.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <optional>

namespace CountingUncertainty {

using MethodCatalogue::Rates;
using MethodCatalogue::RateSlot;

namespace {

// Only these six slots are moved; Moved leaves every other field of Rates as stored.
constexpr std::array<RateSlot, 6> Slots{RateSlot::Spod_1, RateSlot::Spod_2, RateSlot::Spod_3,
                                        RateSlot::Horn_1, RateSlot::Horn_2, RateSlot::Horn_3};
// The demonstration build divides its background once more (PurityComputation::BackgroundRate).
constexpr double DemoBackgroundScale = 100.0;
// A smaller step is tried when a step of one standard uncertainty leaves a share undefined (its
// sum would pass through zero).
constexpr std::array<double, 3> StepFractions{1.0, 0.1, 0.01};

// One input of the evaluation: a change of the rates by `step` in its direction.
struct Input {
    Rates direction; // per slot: 1 for a fraction's own count, -1 for the background
    double uncertainty = 0;
};

// Shifts each slot with a nonzero direction by direction times step, computed in double and stored
// back as float; the background input, with direction -1 on several slots, moves them all
// together.
Rates Moved(const Rates& rates, const Rates& direction, double step) {
    Rates moved = rates;
    for (RateSlot slot : Slots)
        if (direction[slot] != 0.0f)
            moved[slot] = float(double(rates[slot]) + double(direction[slot]) * step);
    return moved;
}

// The quantities of one evaluation: the deciding one first, then the secondary ones.
std::vector<std::optional<double>> Quantities(const PurityComputation::Evaluation& e) {
    std::vector<std::optional<double>> q;
    q.push_back(e.deciding.known ? std::optional<double>(e.deciding.value) : std::nullopt);
    for (const PurityComputation::Quantity& s : e.secondary)
        q.push_back(s.known ? std::optional<double>(s.value) : std::nullopt);
    return q;
}

// The count's Poisson standard deviation; a count of zero is taken as one, so that nothing
// counted does not claim to be known exactly.
double PoissonSigma(int32_t counts) {
    // Example: 0 counts give 1, and 100 counts give 10.
    return std::sqrt(double(std::max<int32_t>(counts, 1)));
}

} // namespace

double BackgroundUncertainty(const std::vector<const StoredCount*>& series, bool demo) {
    const size_t n = series.size();
    if (n == 0)
        return 0.0;
    // Both variances are of the mean rate. The Poisson variance sums max(N,1)/t² and divides by
    // n²; the scatter variance is the sample variance divided by n. Example: 100 counts in 10 s
    // and 144 counts in 12 s give rates 10 and 12, a Poisson variance of 0.5 and a scatter
    // variance of 1, so u = 1.
    double poissonVariance = 0.0;
    double sum = 0.0;
    std::vector<double> rates;
    for (const StoredCount* count : series) {
        const double t = double(count->liveTime);
        poissonVariance += double(std::max<int32_t>(count->windowCounts, 1)) / (t * t);
        rates.push_back(double(count->windowCounts) / t);
        sum += rates.back();
    }
    poissonVariance /= double(n * n);
    double scatterVariance = 0.0;
    if (n >= 2) {
        const double mean = sum / double(n);
        for (double r : rates)
            scatterVariance += (r - mean) * (r - mean);
        scatterVariance /= double(n - 1) * double(n);
    }
    // The larger of the two is kept, so a steady series never reports less than its counting
    // statistics.
    double u = std::sqrt(std::max(poissonVariance, scatterVariance));
    if (demo)
        u /= DemoBackgroundScale;
    return u;
}

Outcome Compute(const ResultRecord& row, const std::vector<StoredCount>& counts) {
    Outcome out;
    if (counts.empty()) {
        out.reason = QStringLiteral("Výsledek byl uložen bez spekter.");
        return out;
    }

    // The background series as the measurement used it.
    std::vector<const StoredCount*> background;
    // The last background count, used or not, decides whether the background was counted to
    // completion and whether the demonstration scale applies; only used counts with a positive
    // live time enter the series.
    const StoredCount* lastBackground = nullptr;
    for (const StoredCount& count : counts) {
        if (count.kind != StoredCount::Kind::Background)
            continue;
        lastBackground = &count;
        if (count.used && count.liveTime > 0.0f)
            background.push_back(&count);
    }
    const bool backgroundCounted = lastBackground && lastBackground->completed;
    out.backgroundUncertainty =
        backgroundCounted ? BackgroundUncertainty(background, lastBackground->demo) : 0.0;

    // The fractions' rates as stored, each with the background it had subtracted.
    Rates rates;
    Input backgroundInput;
    std::vector<Input> inputs;
    bool backgroundWithoutCounts = false;
    for (const StoredCount& count : counts) {
        if (count.kind != StoredCount::Kind::Fraction || !count.used)
            continue;
        const std::optional<RateSlot> slot = StoredRecomputation::SlotFromName(count.part);
        if (!slot)
            continue;
        // The rate is set even for a zero live time, but such a count adds no input and no rate
        // uncertainty.
        rates[*slot] =
            PurityComputation::PartRate(count.windowCounts, count.liveTime, count.backgroundRate);
        Input own;
        if (count.liveTime > 0.0f) {
            own.direction[*slot] = 1.0f;
            own.uncertainty = PoissonSigma(count.windowCounts) / double(count.liveTime);
            out.rateUncertainty[*slot] = float(own.uncertainty);
            inputs.push_back(own);
            if (count.backgroundRate != 0.0f) {
                // Every fraction that subtracted background shares the one background input, each
                // moving opposite to its own count.
                backgroundInput.direction[*slot] = -1.0f;
                backgroundWithoutCounts = backgroundWithoutCounts || !backgroundCounted;
            }
        }
    }
    // Without completed background counts the subtracted background would enter with zero
    // uncertainty, so the result is refused.
    if (backgroundWithoutCounts) {
        out.reason = QStringLiteral("Pozadí výsledku nemá uložená měření.");
        return out;
    }
    backgroundInput.uncertainty = out.backgroundUncertainty;
    // The background input is always added; when its uncertainty is zero it is skipped below.
    inputs.push_back(backgroundInput);

    using PurityComputation::Occasion;
    const QLocale c = QLocale::c();
    auto evaluate = [&](const Rates& r) {
        return Quantities(PurityComputation::Evaluate(row.Metoda, r, row.Cistota, row.Necistota,
                                                      Occasion::Stored, c));
    };
    const std::vector<std::optional<double>> base = evaluate(rates);
    if (!base.front()) {
        out.reason = QStringLiteral("Výsledek nelze vyhodnotit.");
        return out;
    }

    std::vector<double> variance(base.size(), 0.0);
    std::vector<bool> defined(base.size(), true);
    for (const Input& input : inputs) {
        // Zero and NaN uncertainties are skipped.
        if (!(input.uncertainty > 0.0))
            continue;
        std::vector<bool> done(base.size(), false);
        // For each quantity, the first step of 1, 0.1 or 0.01 standard uncertainties at which
        // base, up and down are all known is used; later steps leave that quantity alone.
        for (double fraction : StepFractions) {
            const double step = input.uncertainty * fraction;
            const auto up = evaluate(Moved(rates, input.direction, step));
            const auto down = evaluate(Moved(rates, input.direction, -step));
            for (size_t q = 0; q < base.size(); ++q) {
                if (done[q] || !base[q] || !up[q] || !down[q])
                    continue;
                // Sensitivity times standard uncertainty: (f(x + h) - f(x - h)) / 2h * u.
                const double contribution = (*up[q] - *down[q]) / (2.0 * fraction);
                variance[q] += contribution * contribution;
                done[q] = true;
            }
        }
        // A quantity that no step could evaluate for this input is marked undefined, because its
        // variance would lack this contribution.
        for (size_t q = 0; q < base.size(); ++q)
            if (!done[q])
                defined[q] = false;
    }

    auto quantity = [&](size_t q) {
        Quantity result;
        result.known = base[q].has_value() && defined[q];
        result.value = base[q].value_or(0.0);
        // Example: contributions 0.3 and 0.4 give a variance of 0.25, so U = 2 · 0.5 = 1.0.
        result.expanded = result.known ? CoverageFactor * std::sqrt(variance[q]) : 0.0;
        return result;
    };
    out.deciding = quantity(0);
    for (size_t q = 1; q < base.size(); ++q)
        out.secondary.push_back(quantity(q));
    out.available = out.deciding.known;
    if (!out.available) {
        out.reason = QStringLiteral("Výsledek nelze vyhodnotit.");
        return out;
    }

    // The k-th limit that judges the method judges its k-th quantity (the deciding one first).
    const auto limits = MethodCatalogue::MethodLimits(row.Metoda);
    // values[field] pairs the field-th limit of MethodLimits with these row fields, in this order.
    const float values[] = {row.Cistota, row.Necistota, row.Par_1, row.Par_2};
    size_t judged = 0;
    for (size_t field = 0; field < limits.size(); ++field) {
        if (!limits[field].judges)
            continue;
        // A judged field beyond the known quantities is compared with an unknown Quantity and
        // cannot set the flag.
        const Quantity& q = judged == 0                         ? out.deciding
                            : judged - 1 < out.secondary.size() ? out.secondary[judged - 1]
                                                                : Quantity{};
        ++judged;
        // Example: value 95.3, limit 95.0 and U 0.4 give 0.3 ≤ 0.4, which sets the flag; one
        // judged quantity within its uncertainty is enough.
        if (q.known && std::fabs(q.value - double(values[field])) <= q.expanded)
            out.verdictWithinUncertainty = true;
    }
    return out;
}

QString Text(const Quantity& quantity, const QLocale& locale) {
    // An unknown quantity gives an empty text rather than ± 0.
    if (!quantity.known)
        return QString();
    return QStringLiteral("± %1").arg(PurityComputation::Shown(float(quantity.expanded), locale));
}

QString NearLimitText() {
    return QStringLiteral("Verdikt je v mezích nejistoty od limitu.");
}

} // namespace CountingUncertainty
