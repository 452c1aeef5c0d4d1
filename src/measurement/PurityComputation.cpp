#include "measurement/PurityComputation.h"

#include "core/NumberText.h"

namespace PurityComputation {

using MethodCatalogue::Rates;

namespace {

// A sum of rates, added in double. It is tested for zero as a single, but shares are divided by
// the unrounded sum: a sum rounded to single first moves the second decimal of a share at the
// limit (and flips the verdict), and the sum of two huge rates would overflow a single.
struct Sum {
    double exact = 0;
    bool isZero() const { return float(exact) == 0.0f; }
};
Sum SumOf(float a, float b) {
    return Sum{double(a) + double(b)};
}
Sum SumOf(float a, float b, float c) {
    return Sum{double(a) + double(b) + double(c)};
}

// Share of x in a sum t, in percent; nothing when t is zero.
std::optional<float> Share(float x, Sum t) {
    if (t.isZero())
        return std::nullopt;
    return float(double(x) / t.exact * 100.0);
}

Quantity Known(float value, const QLocale& locale) {
    return Quantity{true, value, Shown(value, locale)};
}

Quantity Unknown() {
    return Quantity{false, 0.0f, QStringLiteral("?")};
}

Quantity FromShare(std::optional<float> share, const QLocale& locale) {
    return share ? Known(*share, locale) : Unknown();
}

// The value a comparison sees: for the codes judged on what is shown, the two-decimal text read
// back; otherwise the single value itself.
float Compared(const Quantity& q, bool onShownValue) {
    if (!onShownValue)
        return q.value;
    return NumberText::DecimalTextToNumber(NumberText::Format(q.value, "#0.00", QLocale::c()));
}

bool AtLeast(float value, float minimum) {
    return value >= minimum;
}
bool AtMost(float value, float maximum) {
    return maximum >= value;
}

Verdict Judge(bool pass) {
    return pass ? Verdict::Pass : Verdict::Fail;
}

} // namespace

QString VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return QStringLiteral("Vzorek VYHOVUJE !");
    case Verdict::Fail:
        return QStringLiteral("Vzorek NEVYHOVUJE !");
    case Verdict::CannotEvaluate:
        break;
    }
    return QStringLiteral("Vzorek NELZE VYHODNOTIT !");
}

QString Shown(float value, const QLocale& locale) {
    return NumberText::Format(value, QStringLiteral("#0.00"), locale);
}

float PartRate(int32_t peakWindowCounts, float liveTime, float backgroundRate) {
    if (!(liveTime > 0.0f))
        return 0.0f;
    return float(double(peakWindowCounts) / double(liveTime) - double(backgroundRate));
}

std::optional<float> CountRate(int32_t peakWindowCounts, float liveTime) {
    if (!(liveTime > 0.0f))
        return std::nullopt;
    return float(double(peakWindowCounts) / double(liveTime));
}

float BackgroundRate(const std::vector<float>& countRates, bool lastCountCompleted,
                     double divisor) {
    if (!lastCountCompleted || countRates.empty())
        return 0.0f;
    double sum = 0.0;
    for (float rate : countRates)
        sum += rate;
    return float(sum / double(countRates.size()) / divisor);
}

Evaluation Evaluate(int code, const Rates& r, float cistota, float necistota, Occasion occasion,
                    const QLocale& locale) {
    Evaluation e;
    e.code = code;
    e.deciding = Unknown();
    const auto scheme = MethodCatalogue::MethodScheme(code);
    if (!scheme)
        return e;

    switch (*scheme) {
    case 1: { // one strip: code 1 judges the upper share, code 2 the lower share as impurity
        const Sum t = SumOf(r.Spod_1, r.Horn_1);
        if (t.isZero())
            return e;
        if (code == 1) {
            e.deciding = FromShare(Share(r.Horn_1, t), locale);
            e.deciding.withinLimit = AtLeast(e.deciding.value, cistota);
        } else {
            e.deciding = FromShare(Share(r.Spod_1, t), locale);
            e.deciding.withinLimit = AtMost(e.deciding.value, necistota);
        }
        e.verdict = Judge(e.deciding.withinLimit);
        return e;
    }
    case 2: { // two strips: lower share of strip I and upper share of strip II are impurities
        const Sum t1 = SumOf(r.Spod_1, r.Horn_1);
        const Sum t2 = SumOf(r.Spod_2, r.Horn_2);
        if (code == 3)
            e.secondary.push_back(Unknown());
        if (t1.isZero() || t2.isZero())
            return e;
        const double lowerI = double(r.Spod_1) / t1.exact * 100.0;
        const double upperII = double(r.Horn_2) / t2.exact * 100.0;
        e.deciding = Known(float(100.0 - (lowerI + upperII)), locale);
        e.deciding.withinLimit = AtLeast(Compared(e.deciding, true), cistota);
        bool pass = e.deciding.withinLimit;
        if (code == 3) {
            e.secondary[0] = FromShare(Share(r.Horn_2, t2), locale);
            e.secondary[0].withinLimit = AtMost(Compared(e.secondary[0], true), necistota);
            pass = pass && e.secondary[0].withinLimit;
        }
        e.verdict = Judge(pass);
        return e;
    }
    case 3: { // one strip, lower share is the purity; code 5 also limits pertechnetate
        const Sum t = SumOf(r.Spod_1, r.Horn_1);
        if (code == 5)
            e.secondary.push_back(Unknown());
        if (t.isZero())
            return e;
        const bool onShown = occasion == Occasion::Live;
        e.deciding = FromShare(Share(r.Spod_1, t), locale);
        e.deciding.withinLimit = AtLeast(Compared(e.deciding, onShown), cistota);
        bool pass = e.deciding.withinLimit;
        if (code == 5) {
            e.secondary[0] = FromShare(Share(r.Horn_1, t), locale);
            e.secondary[0].withinLimit = AtMost(Compared(e.secondary[0], onShown), necistota);
            pass = pass && e.secondary[0].withinLimit;
        }
        e.verdict = Judge(pass);
        return e;
    }
    case 4:   // sediment share
    case 5:   // non-aqueous share
    case 6: { // filter share
        const Sum t = SumOf(r.Spod_1, r.Horn_1);
        if (t.isZero())
            return e;
        e.deciding = FromShare(Share(r.Spod_1, t), locale);
        e.deciding.withinLimit = AtLeast(e.deciding.value, cistota);
        e.verdict = Judge(e.deciding.withinLimit);
        return e;
    }
    case 7: { // three strips, each giving one impurity
        const auto a = Share(r.Spod_1, SumOf(r.Spod_1, r.Horn_1));
        const auto b = Share(r.Horn_2, SumOf(r.Spod_2, r.Horn_2));
        const auto c = Share(r.Horn_3, SumOf(r.Spod_3, r.Horn_3));
        e.secondary = {FromShare(a, locale), FromShare(b, locale), FromShare(c, locale)};
        // An impurity that was not measured is unknown, not zero: without all three strips the
        // RCP would come out too high, so the sample cannot be judged.
        if (!a || !b || !c)
            return e;
        e.deciding = Known(float(100.0 - double(*a) - double(*b) - double(*c)), locale);
        e.deciding.withinLimit = AtLeast(e.deciding.value, cistota);
        e.verdict = Judge(e.deciding.withinLimit);
        return e;
    }
    case 8: { // one strip in three parts: RCP is what is left after the lower and upper shares
        const Sum t = SumOf(r.Spod_1, r.Spod_2, r.Spod_3);
        const auto a = Share(r.Spod_1, t);
        const auto b = Share(r.Spod_3, t);
        e.secondary = {FromShare(a, locale), FromShare(b, locale)};
        // Nothing counted: the shares are unknown, not zero (taken as zero they would give an
        // RCP of 100 % and pass a sample that was never measured), so it cannot be judged.
        if (t.isZero())
            return e;
        e.deciding = Known(float(100.0 - double(*a) - double(*b)), locale);
        e.deciding.withinLimit = AtLeast(e.deciding.value, cistota);
        e.verdict = Judge(e.deciding.withinLimit);
        return e;
    }
    case 9:    // three eluates
    case 10: { // two eluates and the column residue
        const Sum t = SumOf(r.Spod_1, r.Spod_2, r.Spod_3);
        e.secondary = {FromShare(Share(r.Spod_1, t), locale),
                       FromShare(Share(r.Spod_3, t), locale)};
        // Nothing counted: no RCP of 0 % is shown for a sample that was never measured; it
        // cannot be judged, as with every other method.
        if (t.isZero())
            return e;
        e.deciding = FromShare(Share(r.Spod_2, t), locale);
        e.deciding.withinLimit = AtLeast(e.deciding.value, cistota);
        e.verdict = Judge(e.deciding.withinLimit);
        return e;
    }
    default:
        return e;
    }
}

} // namespace PurityComputation
