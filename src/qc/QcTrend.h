#pragma once

#include "qc/QcSettings.h"
#include "records/CheckTable.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What the trend of the daily checks shows: the last 90 days of the peak's energy, its FWHM and
// the net rate decay-corrected to the reference's date, each against the band of its tolerance
// as the settings give it now. The chart only draws these values.
struct TrendPoint {
    QDateTime time;
    double value = 0;
    bool inBand = true;
    int64_t checkId = 0;
    CheckVerdict verdict = CheckVerdict::NotJudged; // the whole check's
};

struct TrendSeries {
    QString title; // with its unit and its tolerance
    QString unit;
    int decimals = 1;
    std::vector<TrendPoint> points;
    std::optional<double> bandLow; // nothing: the band reaches the bottom (or there is none)
    std::optional<double> bandHigh;
    std::optional<double> target; // the value the band is centred on
    bool hasBand() const { return bandLow || bandHigh; }
};

struct TrendData {
    QDateTime from; // the first day's start
    QDateTime to;   // the end of the last day
    TrendSeries peak;
    TrendSeries fwhm;
    TrendSeries rate;
};

namespace QcTrend {

constexpr int Days = 90;

// The daily checks among `rows` (oldest first) within the `days` days up to `now`.
TrendData Build(const std::vector<CheckRow>& rows, const QcSettings& settings, const QDateTime& now,
                int days = Days, const QLocale& locale = QLocale());

// One line about a check of the trend: its time, values and verdict.
QString Readout(const TrendData& data, int64_t checkId, const QLocale& locale = QLocale());

} // namespace QcTrend
