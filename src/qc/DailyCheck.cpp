/*
 * Turns the counts of a daily check or a chi-square test into a CheckRow of values and verdicts,
 * plus problems for the worker, and renders a stored row back as text. Evaluate finds the
 * photopeak in the source spectrum and judges its position and width. It then judges the
 * background rate and the net rate, the latter against the reference decayed to the check's time.
 * EvaluateChiSquare judges the spread of the window counts. Each criterion goes through Within,
 * and Combined merges the daily check's criteria. Items reads the limits back from the JSON stored
 * in the row.
 */
#include "qc/DailyCheck.h"

#include "core/NumberText.h"
#include "qc/ChiSquare.h"
#include "qc/Decay.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace DailyCheck {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Any Fail decides at once. Otherwise any verdict that is not Pass makes the result NotJudged.
// Example: {Pass, NotJudged, Pass} gives NotJudged, and {Pass, NotJudged, Fail} gives Fail.
CheckVerdict Combined(std::initializer_list<CheckVerdict> verdicts) {
    bool allPassed = true;
    for (CheckVerdict v : verdicts) {
        if (v == CheckVerdict::Fail)
            return CheckVerdict::Fail;
        allPassed = allPassed && v == CheckVerdict::Pass;
    }
    return allPassed ? CheckVerdict::Pass : CheckVerdict::NotJudged;
}

std::optional<double> RateOf(const CheckCount& count) {
    // A zero, negative or NaN live time gives no rate instead of a division by zero.
    if (!(count.liveTime > 0.0f))
        return std::nullopt;
    return double(count.windowCounts) / double(count.liveTime);
}

QString Fixed(double value, int decimals, const QLocale& locale) {
    static const char* const patterns[] = {"#0", "#0.0", "#0.00", "#0.000"};
    // Decimals outside 0..3 are clamped to the patterns at hand, so 5 decimals print as 3.
    return NumberText::Format(value, QLatin1String(patterns[std::clamp(decimals, 0, 3)]), locale);
}
QString Signed(double value, int decimals, const QLocale& locale) {
    const QString text = Fixed(value, decimals, locale);
    // The plus sign appears only when the value is positive and does not round to the zero text.
    // For example, 0.001 with two decimals prints as the plain zero text, not with a plus.
    return value > 0 && text != Fixed(0.0, decimals, locale) ? u'+' + text : text;
}

// What every check records about itself: kind, time, user, source and the settings it is
// judged by.
CheckRow Started(CheckKind kind, const QcSettings& settings, const QDateTime& when,
                 const QString& user) {
    CheckRow row;
    row.kind = kind;
    row.time = when;
    row.user = user;
    // Without a reference, the source is left empty.
    row.source = settings.reference ? settings.reference->source : QString();
    // The settings are kept in the row, so that Items later shows the limits this check was judged
    // by rather than the current ones.
    row.limits = settings.Json();
    return row;
}

} // namespace

CheckVerdict Within(double value, double low, double high) {
    // A NaN or infinite value, for example from dividing by a zero expected rate, is left unjudged
    // rather than failed.
    if (!std::isfinite(value))
        return CheckVerdict::NotJudged;
    // The edges pass; a value that only the last bits of the arithmetic put beyond one still
    // lies on it.
    auto slack = [](double edge) {
        // Example: a high edge of 5.0 still accepts 5.000000005. Edges smaller than 1 in magnitude
        // get the same absolute 1e-9. Infinite edges get no slack.
        return std::isfinite(edge) ? 1e-9 * std::max(1.0, std::fabs(edge)) : 0.0;
    };
    return value >= low - slack(low) && value <= high + slack(high) ? CheckVerdict::Pass
                                                                    : CheckVerdict::Fail;
}

PlotMath::ChannelRange Window(const QcSettings& settings, int peakCentre) {
    const PlotMath::EnergyWindow w =
        PlotMath::WindowFor(float(settings.windowLowKev), float(settings.windowHighKev), peakCentre,
                            PlotMath::ServiceCalibrationKev);
    return PlotMath::ClipToSpectrum(w.Low, w.High);
}

CheckCount Count(CheckCount::Kind kind, int number, std::vector<int32_t> spectrum, float realTime,
                 float liveTime, PlotMath::ChannelRange window) {
    CheckCount count;
    count.kind = kind;
    count.number = number;
    count.realTime = realTime;
    count.liveTime = liveTime;
    count.firstChannel = window.first;
    count.lastChannel = window.last;
    // Summed before the spectrum is moved into the count. In the other order it would sum a
    // moved-from vector.
    count.windowCounts = PlotMath::WindowSum(spectrum, window);
    count.spectrum = std::move(spectrum);
    return count;
}

Outcome Evaluate(const CheckCount& background, const CheckCount& source, int peakCentre,
                 const QcSettings& settings, const QDateTime& when, const QString& user) {
    Outcome out;
    CheckRow& row = out.row;
    row = Started(CheckKind::Daily, settings, when, user);
    row.peakCentre = peakCentre;
    // The source count's window is the one recorded. The background count's window is not compared
    // with it.
    row.firstChannel = source.firstChannel;
    row.lastChannel = source.lastChannel;

    // The peak, searched around the window the source was counted in.
    out.peak = PeakAnalysis::Find(
        source.spectrum, PeakAnalysis::SearchRange({source.firstChannel, source.lastChannel}));
    if (out.peak.found) {
        row.peakChannel = out.peak.centroid;
        // The calibration's scale runs through zero, so the relative width needs none.
        row.fwhmPercent = out.peak.fwhm / out.peak.centroid * 100.0;
        // A low edge of -Infinity makes this a one-sided check against the maximum only.
        row.fwhmVerdict = Within(*row.fwhmPercent, -Infinity, settings.fwhmMaxPercent);
        if (peakCentre > 0) {
            // Example: with peakCentre 600, a centroid of 606 maps 1 % above LineKev, a deviation
            // of +1.0 %.
            const double kevPerChannel = LineKev / peakCentre;
            row.peakEnergy = out.peak.centroid * kevPerChannel;
            row.fwhmKev = out.peak.fwhm * kevPerChannel;
            const double deviation = (*row.peakEnergy - LineKev) / LineKev * 100.0;
            row.peakVerdict =
                Within(deviation, -settings.peakTolerancePercent, settings.peakTolerancePercent);
        } else {
            // Without a calibration centre, the energy, the FWHM in keV and the peak verdict are
            // not set. The FWHM in % was still judged above.
            out.problems << QStringLiteral("Střed píku kalibrace není nastaven: poloha píku "
                                           "nebyla posouzena.");
        }
    } else {
        out.problems << QStringLiteral("Pík Cs-137: %1").arg(out.peak.problem);
    }

    const std::optional<double> backgroundRate = RateOf(background);
    const std::optional<double> sourceRate = RateOf(source);
    if (backgroundRate) {
        row.backgroundRate = *backgroundRate;
        row.backgroundVerdict = Within(*backgroundRate, -Infinity, settings.backgroundMax);
    } else {
        out.problems << QStringLiteral("Měření pozadí nemá živý čas.");
    }
    if (!sourceRate)
        out.problems << QStringLiteral("Měření zářiče nemá živý čas.");
    if (backgroundRate && sourceRate) {
        // Both rates are window counts over live time. Example: 6000 counts in 50 s minus 100
        // counts in 100 s gives 120 − 1 = 119 s-1.
        row.netRate = *sourceRate - *backgroundRate;
        if (settings.reference) {
            row.expectedRate =
                Decay::Corrected(settings.reference->rate, settings.reference->date, when);
            // Example: an expected rate of 125 and a net rate of 119 give a deviation of −4.8 %.
            row.rateDeviation = (*row.netRate - *row.expectedRate) / *row.expectedRate * 100.0;
            row.rateVerdict = Within(*row.rateDeviation, -settings.rateTolerancePercent,
                                     settings.rateTolerancePercent);
        } else {
            out.problems << QStringLiteral("Reference není nastavena: četnost nebyla posouzena.");
        }
    }
    row.overall =
        Combined({row.peakVerdict, row.fwhmVerdict, row.rateVerdict, row.backgroundVerdict});
    return out;
}

Outcome EvaluateChiSquare(const std::vector<CheckCount>& counts, const QcSettings& settings,
                          const QDateTime& when, const QString& user) {
    Outcome out;
    CheckRow& row = out.row;
    row = Started(CheckKind::ChiSquare, settings, when, user);
    row.countNumber = int(counts.size());
    if (!counts.empty()) {
        // The first count's window stands for the whole test.
        row.firstChannel = counts.front().firstChannel;
        row.lastChannel = counts.front().lastChannel;
    }
    std::vector<int64_t> windowCounts;
    for (const CheckCount& count : counts)
        windowCounts.push_back(count.windowCounts);
    // Fewer than two counts also give no statistic and end in the message below.
    const std::optional<double> chiSquare = ChiSquare::Statistic(windowCounts);
    if (chiSquare) {
        row.chiSquare = *chiSquare;
        // N counts give N − 1 degrees of freedom. Example: 20 counts give 19.
        const ChiSquare::Range range = ChiSquare::Range95(int(counts.size()) - 1);
        row.chiSquareLow = range.low;
        row.chiSquareHigh = range.high;
        // The statistic and its range are stored even when N differs from the setting. In that
        // case the verdict is not set and a problem is recorded instead.
        if (int(counts.size()) == settings.chiSquareCounts)
            row.chiSquareVerdict = Within(*chiSquare, range.low, range.high);
        else
            out.problems << QStringLiteral("Test má %1 měření místo %2: nebyl posouzen.")
                                .arg(counts.size())
                                .arg(settings.chiSquareCounts);
    } else {
        out.problems << QStringLiteral("Měření nedala žádné impulzy: test nelze vyhodnotit.");
    }
    // The test has a single criterion, so its verdict is the whole outcome.
    row.overall = row.chiSquareVerdict;
    return out;
}

QString VerdictWord(CheckVerdict verdict) {
    switch (verdict) {
    case CheckVerdict::Pass:
        return QStringLiteral("VYHOVUJE");
    case CheckVerdict::Fail:
        return QStringLiteral("NEVYHOVUJE");
    case CheckVerdict::NotJudged:
        break;
    }
    // Reached for NotJudged and for any value outside the enum.
    return QStringLiteral("neposouzeno");
}

QString OverallText(const CheckRow& row) {
    const bool daily = row.kind == CheckKind::Daily;
    switch (row.overall) {
    case CheckVerdict::Pass:
        return daily ? QStringLiteral("Denní kontrola VYHOVUJE !")
                     : QStringLiteral("Test chí-kvadrát VYHOVUJE !");
    case CheckVerdict::Fail:
        return daily ? QStringLiteral("Denní kontrola NEVYHOVUJE !")
                     : QStringLiteral("Test chí-kvadrát NEVYHOVUJE !");
    case CheckVerdict::NotJudged:
        break;
    }
    return daily ? QStringLiteral("Denní kontrolu NELZE VYHODNOTIT !")
                 : QStringLiteral("Test chí-kvadrát NELZE VYHODNOTIT !");
}

std::vector<Item> Items(const CheckRow& row, const QLocale& locale) {
    // A limits text that does not parse to a JSON object gives an empty object. Every limit then
    // prints as 0.
    const QJsonObject limits = QJsonDocument::fromJson(row.limits.toUtf8()).object();
    auto limit = [&](const char* key) {
        // Six significant digits print a limit of 5 as 5, not with trailing zeros.
        return locale.toString(limits.value(QLatin1String(key)).toDouble(), 'g', 6);
    };
    std::vector<Item> lines;
    auto add = [&lines](const QString& text, CheckVerdict verdict) {
        lines.push_back(Item{text, verdict});
    };
    if (row.kind == CheckKind::ChiSquare) {
        if (row.chiSquare)
            add(QStringLiteral("Chí-kvadrát : %1 z %2 měření (povoleno %3 až %4)")
                    .arg(Fixed(*row.chiSquare, 2, locale))
                    .arg(row.countNumber)
                    .arg(Fixed(row.chiSquareLow.value_or(0), 2, locale),
                         Fixed(row.chiSquareHigh.value_or(0), 2, locale)),
                row.chiSquareVerdict);
        else
            add(QStringLiteral("Chí-kvadrát : ?"), row.chiSquareVerdict);
        return lines;
    }

    if (row.peakChannel) {
        const QString energy =
            row.peakEnergy
                ? QStringLiteral("%1 keV (%2 %, povoleno ± %3 %)")
                      .arg(Fixed(*row.peakEnergy, 1, locale),
                           Signed((*row.peakEnergy - LineKev) / LineKev * 100, 2, locale),
                           limit("Poloha_piku_tolerance"))
                : QStringLiteral("? keV");
        add(QStringLiteral("Poloha píku : kanál %1 = %2")
                .arg(Fixed(*row.peakChannel, 1, locale), energy),
            row.peakVerdict);
        add(QStringLiteral("FWHM : %1 keV = %2 % (nejvýše %3 %)")
                .arg(row.fwhmKev ? Fixed(*row.fwhmKev, 1, locale) : QStringLiteral("?"),
                     Fixed(row.fwhmPercent.value_or(0), 2, locale), limit("FWHM_max")),
            row.fwhmVerdict);
    } else {
        add(QStringLiteral("Poloha píku : pík nebyl nalezen"), row.peakVerdict);
        add(QStringLiteral("FWHM : ?"), row.fwhmVerdict);
    }
    // There are three cases: a judged rate, a net rate without a reference, and no rate at all.
    if (row.netRate && row.expectedRate)
        add(QStringLiteral("Čistá četnost : %1 s-1, očekávaná %2 s-1 (%3 %, povoleno "
                           "± %4 %)")
                .arg(Fixed(*row.netRate, 2, locale), Fixed(*row.expectedRate, 2, locale),
                     Signed(row.rateDeviation.value_or(0), 2, locale), limit("Cetnost_tolerance")),
            row.rateVerdict);
    else if (row.netRate)
        add(QStringLiteral("Čistá četnost : %1 s-1 (reference není nastavena)")
                .arg(Fixed(*row.netRate, 2, locale)),
            row.rateVerdict);
    else
        add(QStringLiteral("Čistá četnost : ?"), row.rateVerdict);
    add(QStringLiteral("Pozadí : %1 s-1 (nejvýše %2 s-1)")
            .arg(row.backgroundRate ? Fixed(*row.backgroundRate, 2, locale) : QStringLiteral("?"),
                 limit("Pozadi_max")),
        row.backgroundVerdict);
    return lines;
}

QStringList Lines(const CheckRow& row, const QLocale& locale) {
    QStringList lines;
    for (const Item& item : Items(row, locale))
        lines << item.text + QStringLiteral("   ") + VerdictWord(item.verdict);
    lines << OverallText(row);
    return lines;
}

std::optional<QcReference> ReferenceFrom(const CheckRow& check, const QString& source,
                                         QString* why) {
    auto refuse = [&](const QString& text) -> std::optional<QcReference> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    // A chi-square test, or a daily check without a net rate, cannot give a reference.
    if (check.kind != CheckKind::Daily || !check.netRate)
        return refuse(QStringLiteral("Reference se nastavuje z denní kontroly."));
    // Both verdicts must be Pass, so NotJudged is refused as well.
    if (check.peakVerdict != CheckVerdict::Pass || check.fwhmVerdict != CheckVerdict::Pass)
        return refuse(QStringLiteral("Poloha píku nebo FWHM nevyhovuje: proveďte kalibraci a "
                                     "denní kontrolu znovu."));
    // The negated comparison also refuses NaN.
    if (!(*check.netRate > 0))
        return refuse(QStringLiteral("Čistá četnost zářiče není kladná."));
    // The reference takes the check's time, not the moment it is set, so later decay corrections
    // start from the count itself.
    return QcReference{*check.netRate, check.time, source.trimmed()};
}

} // namespace DailyCheck
