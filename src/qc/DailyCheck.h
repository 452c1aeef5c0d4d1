#pragma once

#include "qc/PeakAnalysis.h"
#include "qc/QcSettings.h"
#include "records/CheckTable.h"
#include "spectrum/PlotMath.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The detector's checks with the Cs-137 check source, computed from their counts and judged by
// the settings: the daily check (a background count, then a source count) and the chi-square
// test of counting precision (N counts of the source). Pure functions: the check's screen counts,
// hands the counts here, shows the lines and stores the row (CheckStore).
namespace DailyCheck {

// The energy the calibration puts on PeakCentre (the service plot's scale).
constexpr double LineKev = PlotMath::ServiceCalibrationKev;

// The settings' Cs-137 window in channels for the calibration's PeakCentre (as the service plot
// would place it), within the spectrum.
PlotMath::ChannelRange Window(const QcSettings& settings, int peakCentre);

// A count as the check keeps it, its window counts summed from its spectrum.
CheckCount Count(CheckCount::Kind kind, int number, std::vector<int32_t> spectrum, float realTime,
                 float liveTime, PlotMath::ChannelRange window);

struct Outcome {
    CheckRow row;            // values and verdicts, ready to be stored
    PeakAnalysis::Peak peak; // the source's photopeak (daily check)
    QStringList problems;    // what could not be judged and why, in the worker's words
};

// The daily check: the peak's centroid and energy (checked against 661.59 keV), its FWHM in keV
// and % of the energy (checked against the maximum), the net rate in the window against the
// reference decayed to `when`, the background rate in the window against its maximum. A
// criterion that cannot be judged (no peak, no reference, no live time) leaves the whole check
// not passed.
Outcome Evaluate(const CheckCount& background, const CheckCount& source, int peakCentre,
                 const QcSettings& settings, const QDateTime& when, const QString& user);

// The chi-square test of the window counts of N counts of the source.
Outcome EvaluateChiSquare(const std::vector<CheckCount>& counts, const QcSettings& settings,
                          const QDateTime& when, const QString& user);

// The verdict of one criterion: a value is within [low, high] (edges included).
CheckVerdict Within(double value, double low, double high);

// What the worker reads about a check: one item per value with its verdict.
struct Item {
    QString text;
    CheckVerdict verdict = CheckVerdict::NotJudged;
};
std::vector<Item> Items(const CheckRow& row, const QLocale& locale = QLocale());
// The items as lines, each with its verdict's word, then the whole check's verdict.
QStringList Lines(const CheckRow& row, const QLocale& locale = QLocale());
QString VerdictWord(CheckVerdict verdict);
QString OverallText(const CheckRow& row);

// The reference that "Nastavit referenci" records from a daily check: its net rate and time and
// the source's identification. Only from a check whose peak position and FWHM passed (right
// after a calibration); otherwise nothing, and `why` says so.
std::optional<QcReference> ReferenceFrom(const CheckRow& check, const QString& source,
                                         QString* why = nullptr);

} // namespace DailyCheck
