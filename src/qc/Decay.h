#pragma once

class QDateTime;

// Radioactive decay of the check source between two moments.
namespace Decay {

// Cs-137, in years of 365.25 days (the unit half-lives are tabulated in).
constexpr double Cs137HalfLifeYears = 30.08;
constexpr double SecondsPerYear = 365.25 * 86400.0;

// The share of the activity at `from` that is left at `to`: 2^(-(to - from) / half-life).
// Above 1 when `to` lies before `from`.
double Factor(const QDateTime& from, const QDateTime& to,
              double halfLifeYears = Cs137HalfLifeYears);

// A rate measured (or set) at `from`, as the same source gives it at `to`.
double Corrected(double rate, const QDateTime& from, const QDateTime& to,
                 double halfLifeYears = Cs137HalfLifeYears);

} // namespace Decay
