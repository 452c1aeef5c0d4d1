#pragma once

#include "methods/MethodCatalogue.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Rates, shares, purities and the verdict of a measurement. Pure functions: the measurement,
// the result windows, the results list and the report all judge a row by these and nothing else.
namespace PurityComputation {

enum class Verdict { Pass, Fail, CannotEvaluate };

// The verdict as the worker reads it: "Vzorek VYHOVUJE !" and so on.
QString VerdictText(Verdict verdict);

// A live result is judged on what the window shows; a stored row shown again on its stored
// values (codes 5 and 6 differ between the two at the rounding boundary).
enum class Occasion { Live, Stored };

// Window counts per second of live time, minus the background. 0 without live time (and then
// no background is subtracted). Never clamped: a rate under the background stays negative.
float PartRate(int32_t peakWindowCounts, float liveTime, float backgroundRate);

// The rate of one count without background, or nothing when it gave no live time.
std::optional<float> CountRate(int32_t peakWindowCounts, float liveTime);

// The background rate of a series: the mean of the rates of the counts that gave one (a count
// that measured nothing is no evidence of a zero background), divided by the instrument's
// background divisor (McaCommands::BackgroundDivisor: 1 for an MCA); 0 when the series' last
// count did not complete or no count gave a rate.
float BackgroundRate(const std::vector<float>& countRates, bool lastCountCompleted, double divisor);
// Not a divisor: a mark of simulated spectra is turned into one by the caller.
float BackgroundRate(const std::vector<float>&, bool, bool) = delete;

// One value of the result: "#0.00" text, or "?" when its denominator is zero.
struct Quantity {
    bool known = false;
    float value = 0; // single-precision value; 0 when not known
    QString text;    // "#0.00" in the locale, or "?"
    // For a quantity judged against a kit limit: whether it lies within it. The verdict passes
    // when every judged quantity does.
    bool withinLimit = false;
};

struct Evaluation {
    int code = 0;
    Quantity deciding;               // the quantity the verdict is drawn from
    std::vector<Quantity> secondary; // in the order of MethodCatalogue::Words(code).secondary
    Verdict verdict = Verdict::CannotEvaluate;
};

// Evaluates a pass or a stored row of a method code 1..13 against its kit's Cistota and
// Necistota: the one computation of shares, RCP and verdicts that the result windows, the
// results list and the printed report show. Any other code cannot be evaluated.
Evaluation Evaluate(int code, const MethodCatalogue::Rates& rates, float cistota, float necistota,
                    Occasion occasion, const QLocale& locale = QLocale());

// "#0.00" text of any value the result windows show (rates included).
QString Shown(float value, const QLocale& locale = QLocale());

} // namespace PurityComputation
