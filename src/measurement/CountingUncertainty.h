#pragma once

#include "core/AppState.h"
#include "measurement/PurityComputation.h"
#include "records/StoredSpectra.h"

#include <QString>

#include <vector>

// The counting uncertainty of a stored result, from the counts stored with it (table Spektrum):
// Poisson statistics of each fraction's window counts and of the background series (its scatter
// where that is larger), propagated through the method's own evaluation to every share and to the
// deciding quantity, expanded with k = 2. The sensitivities are central differences of
// PurityComputation::Evaluate itself, one standard uncertainty either side of each input, so
// no formula of a method exists twice. The background is one input shared by every fraction it
// was subtracted from, so its correlation is kept.
namespace CountingUncertainty {

constexpr double CoverageFactor = 2.0;

struct Quantity {
    bool known = false;
    double value = 0;    // as Evaluate gives it
    double expanded = 0; // U (k = 2), in the quantity's unit (%)
};

struct Outcome {
    bool available = false; // false: stored without spectra, or the result cannot be evaluated
    QString reason;         // why not, in the worker's words
    Quantity deciding;
    std::vector<Quantity> secondary; // in the order of Evaluation::secondary
    // A limit that judges a quantity lies within that quantity ± U: the verdict stands as the
    // rules give it, but is within the counting uncertainty of the limit.
    bool verdictWithinUncertainty = false;
    // The inputs: each rate slot's and the background's standard uncertainty (s-1).
    MethodCatalogue::Rates rateUncertainty;
    double backgroundUncertainty = 0;
};

// From the result row (method, limits) and its stored counts. The rates are those the counts
// give with the background each fraction had subtracted (as "Přepočítat" computes them).
Outcome Compute(const ResultRecord& row, const std::vector<StoredCount>& counts);

// The standard uncertainty of a background series' mean rate: the larger of its Poisson
// uncertainty and the scatter of its rates (two counts or more); scaled like the rate itself in
// the demonstration build. Zero when no background was subtracted.
double BackgroundUncertainty(const std::vector<const StoredCount*>& series, bool demo);

// "± U" in the result's format ("#0.00").
QString Text(const Quantity& quantity, const QLocale& locale = QLocale());

// The words of the result window when the verdict is within the uncertainty.
QString NearLimitText();

} // namespace CountingUncertainty
