/*
 * Turns stored check rows into the three series the trend chart draws, plus a one-line text
 * readout for a single check. Build fixes the time span, gives each series its title, unit, band
 * and target from the settings, and then adds a point for each daily check inside the span that
 * has that value. Each point records whether it lies in its band, along with the check's id and
 * overall verdict. Readout finds a check's points by id across the three series.
 */
#include "qc/QcTrend.h"

#include "core/NumberText.h"
#include "qc/DailyCheck.h"
#include "qc/Decay.h"

#include <algorithm>
#include <limits>

namespace QcTrend {

namespace {

// A missing bound becomes infinite, so a series with only an upper limit, like FWHM, is judged
// against that limit alone. A point is in the band only when Within returns Pass.
bool InBand(const TrendSeries& series, double value) {
    constexpr double Unbounded = std::numeric_limits<double>::infinity();
    return DailyCheck::Within(value, series.bandLow.value_or(-Unbounded),
                              series.bandHigh.value_or(Unbounded)) == CheckVerdict::Pass;
}

void Add(TrendSeries& series, const CheckRow& row, double value) {
    series.points.push_back(
        TrendPoint{row.time, value, InBand(series, value), row.id, row.overall});
}

QString Value(const TrendSeries& series, const TrendPoint& point, const QLocale& locale) {
    // The number of decimals is clamped to 0..3 to pick a pattern. For example, 2 picks "#0.00",
    // and 5 falls back to "#0.000".
    static const char* const patterns[] = {"#0", "#0.0", "#0.00", "#0.000"};
    return NumberText::Format(point.value,
                              QLatin1String(patterns[std::clamp(series.decimals, 0, 3)]), locale) +
           u' ' + series.unit;
}

} // namespace

TrendData Build(const std::vector<CheckRow>& rows, const QcSettings& settings, const QDateTime& now,
                int days, const QLocale& locale) {
    auto number = [&](double value) { return locale.toString(value, 'g', 6); };
    TrendData data;
    // Whole days ending with today: for day D and days = 90, the span runs from D−89 at midnight
    // to D+1 at midnight, and the end is excluded.
    data.from = QDateTime(now.date().addDays(1 - days), QTime(0, 0));
    data.to = QDateTime(now.date().addDays(1), QTime(0, 0));

    const double line = DailyCheck::LineKev;
    data.peak.title = QStringLiteral("Poloha píku [keV], povoleno %1 ± %2 %")
                          .arg(number(line), number(settings.peakTolerancePercent));
    data.peak.unit = QStringLiteral("keV");
    data.peak.decimals = 1;
    data.peak.target = line;
    // A tolerance of 2 % gives a band from 0.98 to 1.02 times the line energy.
    data.peak.bandLow = line * (1 - settings.peakTolerancePercent / 100);
    data.peak.bandHigh = line * (1 + settings.peakTolerancePercent / 100);

    data.fwhm.title = QStringLiteral("FWHM [%], nejvýše %1 %").arg(number(settings.fwhmMaxPercent));
    data.fwhm.unit = QStringLiteral("%");
    data.fwhm.decimals = 2;
    // FWHM has only an upper limit and no target.
    data.fwhm.bandHigh = settings.fwhmMaxPercent;

    data.rate.unit = QStringLiteral("s-1");
    data.rate.decimals = 1;
    const std::optional<QcReference>& reference = settings.reference;
    // Every rate as the source would have given it on one day, so a steady detector draws a
    // level line: the reference's day, or without a reference the last day shown.
    const QDateTime day = reference ? reference->date : now;
    // Without a reference, the rate series has no band and no target, so every rate point counts
    // as in band.
    if (reference) {
        data.rate.title =
            QStringLiteral("Čistá četnost k %1 [s-1], povoleno %2 ± %3 %")
                .arg(reference->date.toString(QStringLiteral("d.M.yyyy")),
                     NumberText::Format(reference->rate, QStringLiteral("#0.0"), locale),
                     number(settings.rateTolerancePercent));
        data.rate.target = reference->rate;
        data.rate.bandLow = reference->rate * (1 - settings.rateTolerancePercent / 100);
        data.rate.bandHigh = reference->rate * (1 + settings.rateTolerancePercent / 100);
    } else {
        data.rate.title = QStringLiteral("Čistá četnost k dnešnímu dni [s-1], reference není "
                                         "nastavena");
    }

    for (const CheckRow& row : rows) {
        // Only daily checks count, within the half-open span [from, to). A check missing a value
        // adds no point to that series.
        if (row.kind != CheckKind::Daily || row.time < data.from || row.time >= data.to)
            continue;
        if (row.peakEnergy)
            Add(data.peak, row, *row.peakEnergy);
        if (row.fwhmPercent)
            Add(data.fwhm, row, *row.fwhmPercent);
        if (row.netRate)
            Add(data.rate, row, Decay::Corrected(*row.netRate, row.time, day));
    }
    return data;
}

// The time and verdict come from whichever matching point is found last; all of them belong to the
// same check. Values are listed in peak, FWHM, rate order, only where present. The result is empty
// when no series has the id.
QString Readout(const TrendData& data, int64_t checkId, const QLocale& locale) {
    QString time;
    QStringList values;
    CheckVerdict verdict = CheckVerdict::NotJudged;
    const std::pair<const TrendSeries*, QString> series[] = {
        {&data.peak, QStringLiteral("Pík")},
        {&data.fwhm, QStringLiteral("FWHM")},
        {&data.rate, QStringLiteral("Četnost")}};
    for (const auto& [s, name] : series) {
        for (const TrendPoint& p : s->points) {
            if (p.checkId != checkId)
                continue;
            time = p.time.toString(QStringLiteral("d.M.yyyy HH:mm"));
            verdict = p.verdict;
            values << name + QStringLiteral(" ") + Value(*s, p, locale);
        }
    }
    if (time.isEmpty())
        return QString();
    return QStringLiteral("%1   %2   %3")
        .arg(time, values.join(QStringLiteral("   ")), DailyCheck::VerdictWord(verdict));
}

} // namespace QcTrend
