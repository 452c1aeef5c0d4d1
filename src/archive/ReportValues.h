#pragma once

#include <array>

// The values the results report prints for one row, derived from its six rates by the method's
// formulas (counts per second in, per cent out).
struct ReportValues {
    float a = 0;
    float b = 0;
    float c = 0;
    float RCP = 0;
    // False where the result window cannot judge the row (a sum of zero): methods 1-9 then carry
    // -1111 in a (and b), methods 10-13 an RCP the report must not print as a result.
    bool judged = true;
    // Methods 10-13: whether the share a, b, c had a sum to divide by; an unknown one is 0.
    std::array<bool, 3> shareKnown{true, true, true};
    bool operator==(const ReportValues&) const = default;
};

// The value a sum of zero leaves in a and b for methods 1 to 9.
constexpr float ReportUnknown = -1111.0f;

// a, b, c and RCP of a method code from the rates S1..S3 (lower parts) and H1..H3 (upper parts).
// Any code outside 1..13 leaves everything 0.
ReportValues ComputeReportValues(int method, float S1, float S2, float S3, float H1, float H2,
                                 float H3);
