/*
 * Paints the monthly detector-check report on a ReportPainter. PrintMonthlyReport first splits the
 * month's checks into pages, keeping room on the last page for the closing block. It then paints
 * each page through Sheet, which turns every failed painter call into an error box and an ended
 * job. The first page adds the reference, the tolerances, the workplace line and three trend
 * charts built by QcTrend over the whole month. Every page carries the title, the page number, the
 * headings and the rows, with failed verdicts in red, and the last page ends with the pass counts,
 * the days without a passed daily check and a line to sign.
 */
#include "qc/QcReport.h"

#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "printing/ReportPainter.h"
#include "qc/DailyCheck.h"
#include "qc/QcTrend.h"
#include "qc/TrendChart.h"

#include <QLocale>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <set>

namespace QcReport {

namespace {

// The page: 284 x 189 mm of a landscape A4 (the results report's area).
constexpr double PageWidth = 284;
// The chart strip of the first page, in millimetres from the top, between the header lines and the
// table.
constexpr double ChartTop = 17;
constexpr double ChartBottom = 75;
constexpr double ChartGap = 4;
constexpr double ChartUnitMm = 0.25; // the print style's unit
// With the first table's rows starting at 79 + 5.5 mm, the first page fits (180 − 84.5) / 4.6 = 20
// rows, and a following page (180 − 12.5) / 4.6 = 36.
constexpr double RowHeight = 4.6;
constexpr double FirstTableTop = 79; // the table's heading on the first page
constexpr double NextTableTop = 7;   // on the following pages
constexpr double TableEnd = 180;     // no row below this
// Room kept on the last page: there the first page fits (165 − 84.5) / 4.6 = 17 rows, a following
// page 33.
constexpr double ClosingHeight = 15; // the summary and the line to sign, on the last page
constexpr double TextPoints = 8;

const QColor Black(0, 0, 0);
const QColor Red(210, 0, 0);

struct Column {
    const char16_t* heading;
    double x;
};
// Each column's left edge in mm; daily rows fill the peak-to-background columns, chi-square rows
// only the chi-square column.
const Column Columns[] = {
    {u"Datum a čas", 1},          {u"Druh", 27},          {u"Provedl", 41},
    {u"Pík [keV]", 73},           {u"FWHM [%]", 90},      {u"Čistá četnost [s-1]", 106},
    {u"Očekávaná [s-1]", 135},    {u"Odchylka [%]", 159}, {u"Pozadí [s-1]", 180},
    {u"Chí-kvadrát (meze)", 200}, {u"Hodnocení", 252},
};
constexpr double UserEnd = 72; // the user's column ends before the peak's

// Decimals outside 0 to 2 are clamped, so 3 prints with two decimals.
QString Fixed(double value, int decimals, const QLocale& locale) {
    static const char* const patterns[] = {"#0", "#0.0", "#0.00"};
    return NumberText::Format(value, QLatin1String(patterns[std::clamp(decimals, 0, 2)]), locale);
}

QString Value(const std::optional<double>& value, int decimals, const QLocale& locale) {
    return value ? Fixed(*value, decimals, locale) : QStringLiteral("-");
}

QString Signed(const std::optional<double>& value, const QLocale& locale) {
    if (!value)
        return QStringLiteral("-");
    const QString text = Fixed(*value, 2, locale);
    // Only a value that still reads non-zero at two decimals gets a plus, so 0.004 prints as zero,
    // not as plus zero.
    return *value > 0 && text != Fixed(0.0, 2, locale) ? u'+' + text : text;
}

// Indexed by month − 1.
const char* const MonthNames[] = {"leden",    "únor",  "březen", "duben", "květen",   "červen",
                                  "červenec", "srpen", "září",   "říjen", "listopad", "prosinec"};

// Draws through the painter; a failed step is told and ends the job, the next step starts a new
// one (as the results report does).
class Sheet {
public:
    Sheet(Services& services, ReportPainter& painter) : services_(services), painter_(painter) {}

    // Each failure shows its own error box and ends the job, so several failures in a row give
    // several boxes.
    void step(bool ok) {
        if (ok)
            return;
        services_.dialogs.MessageBox(MessageIcon::Error,
                                     QStringLiteral("Chyba : ") + painter_.error());
        painter_.endJob();
    }
    void font(bool bold, double points) { step(painter_.setFont(bold, points)); }
    // The colour holds for this one text and goes back to black, so a red verdict does not colour
    // the following cells.
    void text(double x, double y, const QString& s, const QColor& colour = Black) {
        step(painter_.setColour(colour));
        step(painter_.text(x, y, s));
        step(painter_.setColour(Black));
    }
    void cell(double x, double y, const QString& s, double end) {
        // The text is elided to end half a millimetre before end, leaving a gap before the next
        // column.
        step(painter_.text(x, y, painter_.elided(s, end - 0.5 - x)));
    }
    void line(double x1, double y, double x2) { step(painter_.fillRect(x1, y, x2, y)); }
    ReportPainter& painter() { return painter_; }

private:
    Services& services_;
    ReportPainter& painter_;
};

QString Limits(const QcSettings& s, const QLocale& locale) {
    // Six significant digits in 'g' format, so 5.0 prints as 5 with no trailing zeros.
    auto number = [&](double v) { return locale.toString(v, 'g', 6); };
    return QStringLiteral("Tolerance: poloha píku ± %1 % z 661,59 keV, FWHM nejvýše %2 %, čistá "
                          "četnost ± %3 % reference, pozadí nejvýše %4 s-1")
        .arg(number(s.peakTolerancePercent), number(s.fwhmMaxPercent),
             number(s.rateTolerancePercent), number(s.backgroundMax));
}

QString Reference(const QcSettings& s, const QLocale& locale) {
    if (!s.reference)
        return QStringLiteral("Reference není nastavena.");
    // An empty source prints as "?"; the rate has one decimal.
    return QStringLiteral("Zářič: %1   Reference: %2 s-1 ke dni %3")
        .arg(s.reference->source.isEmpty() ? QStringLiteral("?") : s.reference->source,
             Fixed(s.reference->rate, 1, locale),
             s.reference->date.toString(QStringLiteral("d.M.yyyy")));
}

QColor Marked(CheckVerdict verdict) {
    return verdict == CheckVerdict::Fail ? Red : Black;
}

void Row(Sheet& sheet, double y, const CheckRow& c, const QLocale& locale) {
    const bool daily = c.kind == CheckKind::Daily;
    sheet.text(Columns[0].x, y, c.time.toString(QStringLiteral("d.M.yyyy H:mm")));
    sheet.text(Columns[1].x, y, daily ? QStringLiteral("denní") : QStringLiteral("chí-kvadrát"));
    sheet.cell(Columns[2].x, y, c.user, UserEnd);
    if (daily) {
        sheet.text(Columns[3].x, y, Value(c.peakEnergy, 1, locale), Marked(c.peakVerdict));
        sheet.text(Columns[4].x, y, Value(c.fwhmPercent, 2, locale), Marked(c.fwhmVerdict));
        sheet.text(Columns[5].x, y, Value(c.netRate, 2, locale), Marked(c.rateVerdict));
        sheet.text(Columns[6].x, y, Value(c.expectedRate, 2, locale));
        sheet.text(Columns[7].x, y, Signed(c.rateDeviation, locale), Marked(c.rateVerdict));
        sheet.text(Columns[8].x, y, Value(c.backgroundRate, 2, locale),
                   Marked(c.backgroundVerdict));
    } else {
        QString chi = Value(c.chiSquare, 2, locale);
        // The limits and N are added only when both limits are stored.
        if (c.chiSquareLow && c.chiSquareHigh)
            chi += QStringLiteral(" (%1 – %2), N = %3")
                       .arg(Fixed(*c.chiSquareLow, 2, locale), Fixed(*c.chiSquareHigh, 2, locale))
                       .arg(c.countNumber);
        sheet.text(Columns[9].x, y, chi, Marked(c.chiSquareVerdict));
    }
    sheet.text(Columns[10].x, y, DailyCheck::VerdictWord(c.overall), Marked(c.overall));
}

void Headings(Sheet& sheet, double y) {
    // Bold headings with a rule 4 mm under them, then regular type again for the rows.
    sheet.font(true, TextPoints);
    for (const Column& c : Columns)
        sheet.text(c.x, y, QString::fromUtf16(c.heading));
    sheet.line(0, y + 4, PageWidth);
    sheet.font(false, TextPoints);
}

// The days of the month, up to the day it is printed, without a daily check that passed.
QString DaysWithoutPassedCheck(const Content& content) {
    const QDate first(content.year, content.month, 1);
    QDate last = first.addMonths(1).addDays(-1);
    // A month still running ends at the print date, so later days are not listed; an invalid print
    // time keeps the month's last day.
    if (content.printed.isValid() && content.printed.date() < last)
        last = content.printed.date();
    // Kept by day number, as the loop below walks the days of one month.
    std::set<int> passed;
    for (const CheckRow& c : content.checks)
        if (c.kind == CheckKind::Daily && c.overall == CheckVerdict::Pass)
            passed.insert(c.time.date().day());
    QStringList days;
    for (QDate d = first; d <= last; d = d.addDays(1))
        if (!passed.count(d.day()))
            days << QStringLiteral("%1.").arg(d.day());
    // A month with a passed daily check on every day up to the print date prints the word for
    // none.
    return days.isEmpty() ? QStringLiteral("žádné") : days.join(QStringLiteral(" "));
}

} // namespace

QString MonthText(int year, int month) {
    // Months outside 1 to 12 are clamped, so 13 gives December's name.
    return QStringLiteral("%1 %2")
        .arg(QString::fromUtf8(MonthNames[std::clamp(month, 1, 12) - 1]))
        .arg(year);
}

QString Title(int year, int month) {
    return QStringLiteral("Kontrola detektoru zářičem Cs-137 – %1").arg(MonthText(year, month));
}

int PrintMonthlyReport(Services& services, ReportPainter& painter, const Content& content) {
    const QLocale locale;
    Sheet sheet(services, painter);

    // The rows of each page; the last page keeps room for the summary and the signature.
    std::vector<std::pair<size_t, size_t>> pages; // [first, end) of the checks
    // Example with 25 checks: 25 > 17, so page one takes 20; then 5 ≤ 33 puts the rest and the
    // closing on page two. With 18 checks, page one takes all 18 and page two carries only the
    // closing, while zero checks give one page.
    size_t next = 0;
    double top = FirstTableTop + 5.5;
    for (;;) {
        const size_t fits = size_t((TableEnd - top) / RowHeight);
        const size_t left = content.checks.size() - next;
        const size_t lastFits = size_t((TableEnd - ClosingHeight - top) / RowHeight);
        if (left <= lastFits) {
            pages.emplace_back(next, content.checks.size());
            break;
        }
        const size_t taken = std::min(fits, left);
        pages.emplace_back(next, next + taken);
        next += taken;
        top = NextTableTop + 5.5;
    }

    const QString title = Title(content.year, content.month);
    for (size_t p = 0; p < pages.size(); ++p) {
        // A failed step does not stop the loop; the following pages are still painted.
        sheet.step(painter.newPage());
        sheet.step(painter.setColour(Black));
        sheet.step(painter.setLineWidth(3));
        sheet.font(true, 12);
        sheet.text(0, 0, p == 0 ? title : title + QStringLiteral(" (pokračování)"));
        sheet.font(false, TextPoints);
        sheet.text(255, 0.8, QStringLiteral("Strana %1 / %2").arg(p + 1).arg(pages.size()));
        // Pages after the first put their headings at 7 mm; the first page moves them to 79 mm,
        // below the charts.
        double y = NextTableTop;
        if (p == 0) {
            sheet.font(false, 9);
            sheet.text(0, 6,
                       Reference(content.settings, locale) + QStringLiteral("     ") +
                           Limits(content.settings, locale));
            sheet.text(0, 10.5,
                       QStringLiteral("Pracoviště: %1     Vytiskl(a): %2, %3")
                           .arg(content.program, content.user,
                                content.printed.toString(QStringLiteral("d.M.yyyy H:mm"))));
            // The month's trend: the same values and bands as the trend screen.
            const QDate first(content.year, content.month, 1);
            const QDate last = first.addMonths(1).addDays(-1);
            // Built from the month's own rows over all its days, ending at noon of its last day.
            const TrendData trend =
                QcTrend::Build(content.checks, content.settings, QDateTime(last, QTime(12, 0)),
                               int(first.daysTo(last)) + 1, locale);
            const TrendSeries* series[] = {&trend.peak, &trend.fwhm, &trend.rate};
            // Three equal charts across 284 mm with two 4 mm gaps, each (284 − 8) / 3 = 92 mm
            // wide.
            const double width = (PageWidth - 2 * ChartGap) / 3;
            for (int i = 0; i < 3; ++i) {
                const double x = i * (width + ChartGap);
                const TrendSeries& s = *series[i];
                sheet.step(painter.picture(x, ChartTop, x + width, ChartBottom, ChartUnitMm,
                                           [&](QPainter& p, const QRectF& area) {
                                               TrendChart::Paint(p, area, s, trend.from, trend.to,
                                                                 TrendChart::PrintStyle(),
                                                                 std::nullopt, locale);
                                           }));
                sheet.step(painter.frame(x, ChartTop, x + width, ChartBottom));
            }
            y = FirstTableTop;
        }
        Headings(sheet, y);
        y += 5.5;
        for (size_t i = pages[p].first; i < pages[p].second; ++i) {
            Row(sheet, y, content.checks[i], locale);
            y += RowHeight;
        }
        // With no checks, the single page says that no check was made in the month.
        if (content.checks.empty())
            sheet.text(1, y, QStringLiteral("V tomto měsíci nebyla provedena žádná kontrola."));
        // Only the last page gets the closing block, at a fixed height above TableEnd rather than
        // right under its last row.
        if (p + 1 < pages.size())
            continue;

        // The summary and the line to sign.
        int daily = 0, dailyPassed = 0, chi = 0, chiPassed = 0;
        // Counts all of the month's rows, not only this page's; any row that is not Daily counts
        // as a chi-square test.
        for (const CheckRow& c : content.checks) {
            const bool passed = c.overall == CheckVerdict::Pass;
            if (c.kind == CheckKind::Daily) {
                ++daily;
                dailyPassed += passed;
            } else {
                ++chi;
                chiPassed += passed;
            }
        }
        // 180 − 15 + 3 = 168 mm, with the rule 1.5 mm above it.
        const double closing = TableEnd - ClosingHeight + 3;
        sheet.line(0, closing - 1.5, PageWidth);
        sheet.font(false, 9);
        sheet.text(0, closing,
                   QStringLiteral("Denních kontrol: %1, vyhovělo %2.   Testů chí-kvadrát: %3, "
                                  "vyhovělo %4.")
                       .arg(daily)
                       .arg(dailyPassed)
                       .arg(chi)
                       .arg(chiPassed));
        // Elided to the page width, so a long list of days stays on one line.
        sheet.cell(0, closing + 4.2,
                   QStringLiteral("Dny bez vyhovující denní kontroly: ") +
                       DaysWithoutPassedCheck(content),
                   PageWidth);
        sheet.text(0, closing + 10,
                   QStringLiteral("Kontroloval(a): ........................................"
                                  "     Datum: ....................     Podpis: "
                                  "...................................."));
    }
    // The job ends once, after the last page; the page count is returned even when some steps
    // failed.
    sheet.step(painter.endJob());
    return int(pages.size());
}

} // namespace QcReport
