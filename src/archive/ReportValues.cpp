/*
 * Turns a method's counts S1–S3 and H1–H3 into the percentages of a result report. Each share is a
 * part over a sum, added in double and held in single, and a zero sum leaves the share unknown
 * instead of dividing by zero. The method number picks which counts are paired, and whether RCP
 * and the per-share known flags are filled.
 */
#include "archive/ReportValues.h"

#include <optional>

namespace {

// A sum as the result window tests it for zero: added in double, held in single.
float Sum(float x, float y) {
    return float(double(x) + double(y));
}
float Sum(float x, float y, float z) {
    return float(double(x) + double(y) + double(z));
}

// For example, part 30 with sum 120 gives 25; a sum of 0 gives no value.
std::optional<float> Share(float part, float sum) {
    if (sum == 0.0f)
        return std::nullopt;
    return float(100.0 * double(part) / double(sum));
}

} // namespace

ReportValues ComputeReportValues(int method, float S1, float S2, float S3, float H1, float H2,
                                 float H3) {
    ReportValues v;
    // Marks a, and b when bToo, as ReportUnknown and clears judged; the fields already set stay.
    auto unknown = [&v](bool bToo) {
        v.a = ReportUnknown;
        if (bToo)
            v.b = ReportUnknown;
        v.judged = false;
        return v;
    };
    switch (method) {
    case 1: {
        const auto share = Share(H1, Sum(S1, H1));
        if (!share)
            return unknown(true);
        v.a = *share;
        return v;
    }
    case 2:
    case 6: {
        const auto share = Share(S1, Sum(S1, H1));
        if (!share)
            return unknown(true);
        v.a = *share;
        return v;
    }
    case 3:
    case 4: {
        const auto lowerI = Share(S1, Sum(S1, H1));
        const auto upperII = Share(H2, Sum(S2, H2));
        if (!lowerI || !upperII)
            return unknown(true);
        // For example, lowerI 20 and upperII 15 give a = 65; method 3 also reports upperII as b.
        v.a = float(100.0 - (double(*lowerI) + double(*upperII)));
        if (method == 3)
            v.b = *upperII;
        return v;
    }
    case 5: {
        const float t = Sum(S1, H1);
        if (t == 0.0f)
            return unknown(true);
        // t is non-zero here, so both shares exist.
        v.a = *Share(S1, t);
        v.b = *Share(H1, t);
        return v;
    }
    case 7:
    case 8:
    case 9: {
        const auto share = Share(S1, Sum(S1, H1));
        if (!share)
            return unknown(false);
        v.a = *share;
        return v;
    }
    case 10: {
        const auto a = Share(S1, Sum(S1, H1));
        const auto b = Share(H2, Sum(S2, H2));
        const auto c = Share(H3, Sum(S3, H3));
        v.a = a.value_or(0.0f);
        v.b = b.value_or(0.0f);
        v.c = c.value_or(0.0f);
        // A share whose sum is zero counts as 0 here and is flagged in shareKnown; shares 20, 15
        // and 10 give RCP 55.
        v.RCP = float(100.0 - double(v.a) - double(v.b) - double(v.c));
        v.shareKnown = {a.has_value(), b.has_value(), c.has_value()};
        v.judged = a && b && c;
        return v;
    }
    case 11: {
        const float t = Sum(S1, S2, S3);
        v.a = Share(S1, t).value_or(0.0f);
        v.b = Share(S3, t).value_or(0.0f);
        v.RCP = float(100.0 - double(v.a) - double(v.b));
        // All counts zero give a = b = 0, RCP 100 and judged false.
        v.judged = t != 0.0f;
        v.shareKnown = {v.judged, v.judged, true};
        return v;
    }
    case 12:
    case 13: {
        const float t = Sum(S1, S2, S3);
        v.a = Share(S1, t).value_or(0.0f);
        v.b = Share(S2, t).value_or(0.0f);
        v.c = Share(S3, t).value_or(0.0f);
        // RCP is the S2 share itself.
        v.RCP = v.b;
        v.judged = t != 0.0f;
        v.shareKnown = {v.judged, v.judged, v.judged};
        return v;
    }
    // Other method numbers return the default-constructed values.
    default:
        return v;
    }
}
