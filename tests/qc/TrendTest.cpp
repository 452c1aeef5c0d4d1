/*
 * Tests the QC trend display. QcTrend::Build turns stored CheckRows and the settings into
 * TrendData: a day range and three series for peak energy, FWHM and rate, each with an optional
 * tolerance band. Readout describes one check by its id. TrendChart supplies a series' scale,
 * point placement, touch lookup and painting. TrendPanel shows the three charts and a readout that
 * clicks on them change. The fixtures fix Now, place the reference one year before it and build a
 * season of synthetic checks.
 */
#include "qc/Decay.h"
#include "qc/QcTrend.h"
#include "qc/TrendChart.h"
#include "qc/ui/TrendChartView.h"
#include "qc/ui/TrendPanel.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A fixed moment keeps the day range and the decay corrections the same on every run.
const QDateTime Now(QDate(2026, 3, 14), QTime(10, 0));

// Fields not passed keep CheckRow's defaults; a test changes kind or clears values on the returned
// row.
CheckRow Check(int64_t id, const QDateTime& time, double energy, double fwhm, double rate,
               CheckVerdict overall = CheckVerdict::Pass) {
    CheckRow row;
    row.id = id;
    row.time = time;
    row.peakEnergy = energy;
    row.fwhmPercent = fwhm;
    row.netRate = rate;
    row.overall = overall;
    return row;
}

QcSettings Settings() {
    QcSettings settings;
    // The reference is dated exactly one year before Now, so a check at Now is decay-corrected
    // across a full year.
    settings.reference = QcReference{800, QDateTime(QDate(2025, 3, 14), QTime(10, 0)), "A"};
    return settings;
}

// Ninety days of checks of a detector that slowly widens and one day of a drifted gain.
std::vector<CheckRow> Season() {
    std::vector<CheckRow> rows;
    const QcSettings settings = Settings();
    // Counting down makes the rows run oldest first, with ids rising as 90 - day. Days 6, 13, …,
    // 83 are skipped, which is 12 days, so 78 rows remain.
    for (int day = 89; day >= 0; day -= 1) {
        if (day % 7 == 6)
            continue; // Sundays
        // Times are an hour before Now's clock plus 0 to 4 minutes, so the checks are not all at
        // the same time of day.
        const QDateTime time = Now.addDays(-day).addSecs(-3600 + 60 * (day % 5));
        const double rate = Decay::Corrected(800, settings.reference->date, time) *
                            (1 + 0.012 * std::sin(day * 0.7));
        // Day 40 alone has a drifted 680 keV peak and a failed verdict; the panel test finds it by
        // this value. FWHM grows 0.03 % per day, from 6.9 % on day 89 to 9.57 % on day 0.
        const double energy = day == 40 ? 680.0 : 661.59 + 2.5 * std::sin(day * 0.3);
        rows.push_back(Check(90 - day, time, energy, 6.9 + (89 - day) * 0.03, rate,
                             day == 40 ? CheckVerdict::Fail : CheckVerdict::Pass));
    }
    return rows;
}

} // namespace

TEST(QcTrendTest, TheChartsGetTheDaysValuesAndTheBandsOfTheSettings) {
    const QcSettings settings = Settings();
    const QDateTime yearAfter = settings.reference->date.addDays(365);
    CheckRow chi = Check(9, Now, 0, 0, 0);
    chi.kind = CheckKind::ChiSquare;
    CheckRow noPeak = Check(5, Now.addDays(-3), 0, 0, 700, CheckVerdict::Fail);
    noPeak.peakEnergy.reset();
    noPeak.fwhmPercent.reset();
    // Check 1 lies before the range and the chi-square check is not a peak check, so neither
    // appears in any series. noPeak has no energy or FWHM, so it appears only in the rate series.
    const std::vector<CheckRow> rows{
        Check(1, Now.addDays(-90), 661, 7, 790), // before the first day
        Check(2, QDateTime(Now.date().addDays(-89), QTime(0, 0)), 645.0, 10.0, 760),
        noPeak,
        Check(3, yearAfter, 661.59 * 1.02, 10.0001,
              Decay::Corrected(800 * 1.04, settings.reference->date, yearAfter)),
        chi,
    };
    const TrendData data = QcTrend::Build(rows, settings, Now);
    // The range starts at midnight 89 days before Now and ends at the following midnight, which
    // covers 90 whole days.
    EXPECT_EQ(data.from, QDateTime(QDate(2025, 12, 15), QTime(0, 0)));
    EXPECT_EQ(data.to, QDateTime(QDate(2026, 3, 15), QTime(0, 0)));

    ASSERT_EQ(data.peak.points.size(), 2u);
    EXPECT_EQ(data.peak.points[0].checkId, 2);
    EXPECT_FALSE(data.peak.points[0].inBand); // 645 keV is 2.5 % low
    // With the default tolerance, the peak band is the line energy ± 2 %, and a value on its edge
    // counts as inside.
    EXPECT_NEAR(*data.peak.bandLow, 661.59 * 0.98, 1e-9);
    EXPECT_NEAR(*data.peak.bandHigh, 661.59 * 1.02, 1e-9);
    EXPECT_TRUE(data.peak.points[1].inBand); // on the edge
    EXPECT_EQ(data.fwhm.points.size(), 2u);
    EXPECT_TRUE(data.fwhm.points[0].inBand);  // 10 % is the edge
    // FWHM has only an upper limit, 10 %, and a value exactly at 10 % passes.
    EXPECT_FALSE(data.fwhm.points[1].inBand); // 10.0001 %
    EXPECT_FALSE(data.fwhm.bandLow);
    EXPECT_EQ(*data.fwhm.bandHigh, 10.0);

    // Every rate as the source would have given it on the reference's day.
    ASSERT_EQ(data.rate.points.size(), 3u);
    EXPECT_EQ(data.rate.points[1].checkId, 5);
    EXPECT_EQ(data.rate.points[1].verdict, CheckVerdict::Fail);
    // The rate of 800 × 1.04 decayed over a year is corrected back to the reference date: 832,
    // which is +4 %, still inside.
    EXPECT_NEAR(data.rate.points[2].value, 832.0, 1e-9);
    EXPECT_TRUE(data.rate.points[2].inBand); // +4 %: the edge
    EXPECT_EQ(*data.rate.target, 800.0);
    // The C locale prints the allowed rate with a point. The title names the reference date that
    // the rates were corrected to.
    EXPECT_EQ(QcTrend::Build(rows, settings, Now, QcTrend::Days, QLocale::c()).rate.title,
              QStringLiteral("Čistá četnost k 14.3.2025 [s-1], povoleno 800.0 ± 4 %"));

    // Without a reference: corrected to today, no band.
    const TrendData bare = QcTrend::Build(rows, QcSettings{}, Now);
    EXPECT_FALSE(bare.rate.hasBand());
    EXPECT_NEAR(bare.rate.points[2].value,
                Decay::Corrected(rows[3].netRate.value(), yearAfter, Now), 1e-9);
    EXPECT_TRUE(bare.rate.points[2].inBand);

    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // Corrects a rate from the check's time back to the reference date and formats it with one
    // Czech decimal, as the readout does.
    auto corrected = [&](double rate, const QDateTime& time) {
        return czech.toString(Decay::Corrected(rate, time, settings.reference->date), 'f', 1);
    };
    // A check without a peak shows only its rate, and a failed verdict ends the line with
    // NEVYHOVUJE.
    EXPECT_EQ(QcTrend::Readout(data, 5, czech),
              QStringLiteral("11.3.2026 10:00   Četnost %1 s-1   NEVYHOVUJE")
                  .arg(corrected(700, noPeak.time)));
    EXPECT_EQ(QcTrend::Readout(data, 2, czech),
              QStringLiteral("15.12.2025 00:00   Pík 645,0 keV   FWHM 10,00 %   Četnost %1 s-1   "
                             "VYHOVUJE")
                  .arg(corrected(760, rows[1].time)));
    // An id that is in no series gives an empty readout.
    EXPECT_TRUE(QcTrend::Readout(data, 77, czech).isEmpty());
}

TEST(TrendChartTest, TheScaleHoldsEveryPointTheBandAndItsCentreInRoundSteps) {
    const struct {
        std::vector<double> values;
        std::optional<double> low, high, target;
    } cases[] = {
        {{661.2, 662.0, 659.9}, 648.36, 674.82, 661.59},
        {{6.9, 7.3, 12.5}, std::nullopt, 10.0, std::nullopt},
        {{812.4, 790.3}, 768.0, 832.0, 800.0},
        {{5.0}, std::nullopt, std::nullopt, std::nullopt}, // one value alone
        {{}, std::nullopt, std::nullopt, std::nullopt},
    };
    // For every case, including a single value and an empty series, the scale must enclose all
    // values, band edges and the target. It must span 3 to 12 whole steps and start on a multiple
    // of the step.
    for (const auto& c : cases) {
        TrendSeries series;
        for (double v : c.values)
            series.points.push_back(TrendPoint{Now, v});
        series.bandLow = c.low;
        series.bandHigh = c.high;
        series.target = c.target;
        const TrendChart::Scale scale = TrendChart::ScaleFor(series);
        EXPECT_LT(scale.low, scale.high);
        for (double v : c.values) {
            EXPECT_LT(scale.low, v);
            EXPECT_GT(scale.high, v);
        }
        for (const auto& edge : {c.low, c.high, c.target})
            if (edge) {
                EXPECT_LT(scale.low, *edge);
                EXPECT_GT(scale.high, *edge);
            }
        const double steps = (scale.high - scale.low) / scale.step;
        EXPECT_NEAR(steps, std::round(steps), 1e-9);
        EXPECT_GE(steps, 3);
        EXPECT_LE(steps, 12);
        EXPECT_NEAR(scale.low / scale.step, std::round(scale.low / scale.step), 1e-9);
    }
    // A spread of about 0.1 gives a fine step, and decimals tells the labels how many places to
    // show.
    TrendSeries fine;
    fine.points = {TrendPoint{Now, 6.91}, TrendPoint{Now, 7.02}};
    EXPECT_EQ(TrendChart::ScaleFor(fine).decimals, 2); // steps of 0.025
}

TEST(TrendChartTest, PointsLieWhereTheirTimeAndValueSayAndATouchFindsTheNearest) {
    const TrendChart::Style style = TrendChart::ScreenStyle();
    const QRectF area(0, 0, 600, 150);
    const QRectF plot = TrendChart::PlotRect(area, style);
    const QDateTime from(Now.date().addDays(-89), QTime(0, 0));
    const QDateTime to(Now.date().addDays(1), QTime(0, 0));
    TrendSeries series;
    series.bandLow = 760;
    series.bandHigh = 840;
    series.points = {TrendPoint{from, 800, true, 1}, TrendPoint{from.addDays(45), 830, true, 2},
                     TrendPoint{to.addSecs(-1), 900, false, 3}};
    const TrendChart::Scale scale = TrendChart::ScaleFor(series);
    // Time maps linearly across the plot: the range start is the left edge, 45 of the 90 days is
    // the centre, and one second before the end is within 0.01 px of the right edge.
    EXPECT_NEAR(TrendChart::PointAt(series.points[0], scale, plot, from, to).x(), plot.left(),
                1e-9);
    EXPECT_NEAR(TrendChart::PointAt(series.points[1], scale, plot, from, to).x(), plot.center().x(),
                1e-9);
    const QPointF high = TrendChart::PointAt(series.points[2], scale, plot, from, to);
    EXPECT_NEAR(high.x(), plot.right(), 0.01);
    // A higher value is drawn higher, that is, at a smaller y.
    EXPECT_LT(high.y(), TrendChart::PointAt(series.points[1], scale, plot, from, to).y());

    const QPointF middle = TrendChart::PointAt(series.points[1], scale, plot, from, to);
    // A touch 10 px right and 15 px up is about 18 px from point 2, inside the 24 px radius. One
    // 30 px away is outside it, and no other point is nearer.
    EXPECT_EQ(TrendChart::CheckNear(area, series, from, to, style, middle + QPointF(10, -15), 24),
              2);
    EXPECT_EQ(TrendChart::CheckNear(area, series, from, to, style, middle + QPointF(30, 0), 24),
              std::nullopt);

    // Painted: the point outside its band in red where it belongs, the band white.
    QImage image(600, 150, QImage::Format_RGB32);
    QPainter painter(&image);
    TrendChart::Paint(painter, area, series, from, to, style);
    painter.end();
    // Two pixels left and right of the last point, which is outside its band, both show the
    // outside colour, so its marker is drawn whole at the right edge.
    const QPoint outside = (high - QPointF(2, 0)).toPoint();
    EXPECT_EQ(image.pixelColor(outside), style.outside);
    // The last moment of today is drawn whole, not cut by the plot's frame.
    EXPECT_EQ(image.pixelColor((high + QPointF(2, 0)).toPoint()), style.outside);
    EXPECT_EQ(image.pixelColor(middle.toPoint() + QPoint(0, 0)), style.point);
    // The band pixel is taken 12 px below the 800 level and 100 px in from the left edge, away
    // from the point drawn at the left edge.
    const double bandMiddle =
        plot.bottom() - (800 - scale.low) / (scale.high - scale.low) * plot.height() + 12;
    EXPECT_EQ(image.pixelColor(QPoint(int(plot.left() + 100), int(bandMiddle))), style.band);
}

TEST(TrendPanelTest, ATouchedPointShowsItsChecksValuesInEveryChart) {
    // The panel must keep its fixed size and give each of the three charts at least 130 px of
    // height. Chart 0 shows the peak series.
    TrendPanel panel;
    const TrendData data = QcTrend::Build(Season(), Settings(), Now);
    panel.setData(data);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.size(), QSize(TrendPanel::Width, TrendPanel::Height));
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(panel.chart(i)->height(), 130) << i;
    EXPECT_EQ(panel.chart(0)->series().points.size(), data.peak.points.size());

    // The drifted day, touched on the peak's chart.
    TrendChartView* peak = panel.chart(0);
    const TrendChart::Style style = TrendChart::ScreenStyle();
    // The point's position is computed from the view's own rect with the screen style, so the
    // click lands on the point only if the view places points with this same geometry.
    const QRectF plot = TrendChart::PlotRect(QRectF(peak->rect()), style);
    const TrendChart::Scale scale = TrendChart::ScaleFor(data.peak);
    const auto drifted = std::find_if(data.peak.points.begin(), data.peak.points.end(),
                                      [](const TrendPoint& p) { return p.value == 680.0; });
    ASSERT_NE(drifted, data.peak.points.end());
    EXPECT_FALSE(drifted->inBand);
    const QPointF at = TrendChart::PointAt(*drifted, scale, plot, data.from, data.to);
    // The click is offset by (6, 8), 10 px from the drifted point, so a touch near a point selects
    // it.
    QTest::mouseClick(peak, Qt::LeftButton, {}, (at + QPointF(6, 8)).toPoint());
    EXPECT_TRUE(panel.readout().contains(QStringLiteral("680")));
    EXPECT_TRUE(panel.readout().endsWith(QStringLiteral("NEVYHOVUJE")));

    // A click in the corner, away from every point, clears the selection, and the readout shows
    // its prompt again.
    QTest::mouseClick(peak, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(panel.readout().startsWith(QStringLiteral("Dotkněte se")));

    // With TAVORIN_SCREENSHOTS set to a folder, the panel is saved there to be looked at.
    QTest::mouseClick(peak, Qt::LeftButton, {}, (at + QPointF(6, 8)).toPoint());
    const QString folder = qEnvironmentVariable("TAVORIN_SCREENSHOTS");
    if (!folder.isEmpty())
        panel.grab().save(QDir(folder).filePath(QStringLiteral("trend.png")));
}
