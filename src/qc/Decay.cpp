#include "qc/Decay.h"

#include <QDateTime>

#include <cmath>

namespace Decay {

double Factor(const QDateTime& from, const QDateTime& to, double halfLifeYears) {
    // Milliseconds between the two moments, whatever their time zones or summer time.
    const double years = double(from.msecsTo(to)) / 1000.0 / SecondsPerYear;
    return std::exp2(-years / halfLifeYears);
}

double Corrected(double rate, const QDateTime& from, const QDateTime& to, double halfLifeYears) {
    return rate * Factor(from, to, halfLifeYears);
}

} // namespace Decay
