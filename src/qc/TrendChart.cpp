/*
 * Draws one trend series into a rectangle of any QPainter and maps a touch back to the check it
 * hit. ScaleFor derives a rounded value scale from the points, the band's edges and the target.
 * PlotRect and PointAt turn the area, a point's time and its value into a position. Paint draws,
 * in this order, the background, band, grid, target, band edges, line, points and labels.
 * CheckNear repeats PlotRect, ScaleFor and PointAt, so a hit lands where Paint drew the point as
 * long as both get the same area, series, times and style. ScreenStyle and PrintStyle are the two
 * presets of colours, fonts and margins.
 */
#include "qc/TrendChart.h"

#include "core/NumberText.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace TrendChart {

namespace {

constexpr int ValueSteps = 4;   // about this many steps between the value labels
constexpr int DateLabels = 6;   // steps between the date labels
constexpr double Margin = 0.08; // share of the values' range left free above and below

QString Decimal(double value, int decimals, const QLocale& locale) {
    // Patterns for 0 to 3 decimals; a count outside that range is clamped, so 5 prints with three.
    static const char* const patterns[] = {"#0", "#0.0", "#0.00", "#0.000"};
    return NumberText::Format(value, QLatin1String(patterns[std::clamp(decimals, 0, 3)]), locale);
}

// Linear map with scale.low at the plot's bottom and scale.high at its top: low 0 and high 10 on a
// plot with bottom 200 and height 100 put the value 5 at 150. It divides by high - low, which
// ScaleFor keeps positive.
double YOf(double value, const Scale& scale, const QRectF& plot) {
    return plot.bottom() - (value - scale.low) / (scale.high - scale.low) * plot.height();
}

} // namespace

Style ScreenStyle() {
    Style style;
    style.background = QColor(0, 128, 0);         // the panels' dark green
    style.plotBackground = QColor(192, 255, 192); // the plots' light green
    style.band = QColor(255, 255, 255);
    style.bandEdge = QColor(0, 128, 0);
    style.target = QColor(0, 128, 0);
    style.grid = QColor(160, 210, 160);
    style.line = QColor(70, 70, 160);
    style.point = QColor(0, 0, 160);
    style.outside = QColor(220, 0, 0);
    style.text = QColor(255, 255, 255);
    style.titleFont = QFont(QStringLiteral("DejaVu Sans"));
    style.titleFont.setPixelSize(14);
    style.titleFont.setBold(true);
    style.labelFont = QFont(QStringLiteral("DejaVu Sans"));
    style.labelFont.setPixelSize(12);
    style.pointRadius = 4;
    return style;
}

Style PrintStyle() {
    Style style;
    style.background = QColor(255, 255, 255);
    style.plotBackground = QColor(255, 255, 255);
    style.band = QColor(215, 240, 215);
    style.bandEdge = QColor(0, 110, 0);
    style.target = QColor(0, 110, 0);
    style.grid = QColor(200, 200, 200);
    style.line = QColor(60, 60, 140);
    style.point = QColor(0, 0, 150);
    style.outside = QColor(210, 0, 0);
    style.text = QColor(0, 0, 0);
    style.titleFont = QFont(QStringLiteral("DejaVu Sans"));
    style.titleFont.setStretch(QFont::Condensed);
    style.titleFont.setPixelSize(11);
    style.titleFont.setBold(true);
    style.labelFont = QFont(QStringLiteral("DejaVu Sans"));
    style.labelFont.setStretch(QFont::Condensed);
    style.labelFont.setPixelSize(10);
    style.pointRadius = 3;
    // Narrower margins than the Style defaults, which the screen preset keeps.
    style.leftMargin = 52;
    style.rightMargin = 8;
    style.topMargin = 20;
    style.bottomMargin = 18;
    return style;
}

Scale ScaleFor(const TrendSeries& series) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    auto take = [&](double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    };
    for (const TrendPoint& p : series.points)
        take(p.value);
    for (const std::optional<double>& v : {series.bandLow, series.bandHigh, series.target})
        if (v)
            take(*v);
    // With nothing taken, low is still +infinity and high -infinity, so the chart falls back to
    // 0..1.
    if (!(low <= high)) {
        low = 0;
        high = 1;
    }
    // A single value, or all values equal, gives no range. It is widened by 5% of its size, at
    // least 1, each way: every value 662 gives 628.9 to 695.1.
    if (high - low <= 0) {
        const double spread = std::max(1.0, std::fabs(low) * 0.05);
        low -= spread;
        high += spread;
    }
    // Then 8% of the range is added at each end, so 628.9..695.1 becomes about 623.6..700.4.
    const double margin = (high - low) * Margin;
    low -= margin;
    high += margin;

    // A round step: 1, 2, 2.5 or 5 times a power of ten.
    const double rough = (high - low) / ValueSteps;
    // Power is the largest power of ten not above the rough step. The factors are tried from small
    // to large, and 10 times the power always reaches rough, so the loop ends on a step of at
    // least rough. In the example, rough is about 19.2, power is 10 and the step is 20.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough)
            break;
    }
    Scale scale;
    scale.step = step;
    // The ends move out to whole steps, 620 and 720 in the example, so the first and last value
    // labels sit on the plot's edges.
    scale.low = std::floor(low / step) * step;
    scale.high = std::ceil(high / step) * step;
    // The decimals are the power of ten's place, plus one when the factor is 2.5. Step 20 gives 0,
    // step 2.5 gives 0 + 1 = 1, and step 0.25 gives 1 + 1 = 2. The small epsilon keeps a log10
    // just under a whole number from flooring one too low.
    const double digits = -std::floor(std::log10(step) + 1e-9);
    scale.decimals = std::clamp(int(digits) + (std::fmod(step / power, 1.0) != 0.0 ? 1 : 0), 0, 3);
    return scale;
}

// The time axis keeps a point's width (with its selection ring) free at either end of the drawn
// plot, so a check made this morning or this evening is drawn whole.
namespace {
// Screen radius 4 gives 9: the selection ring drawn at twice the radius, plus one pixel.
double TimeInset(const Style& style) {
    return 2 * style.pointRadius + 1;
}
} // namespace

// The margins come off all four sides, and the inset only off left and right. Times map into this
// narrower rectangle, while Paint draws the frame the inset wider.
QRectF PlotRect(const QRectF& area, const Style& style) {
    const double inset = TimeInset(style);
    return area.adjusted(style.leftMargin + inset, style.topMargin, -style.rightMargin - inset,
                         -style.bottomMargin);
}

QPointF PointAt(const TrendPoint& point, const Scale& scale, const QRectF& plot,
                const QDateTime& from, const QDateTime& to) {
    // The span is at least one millisecond, so equal or reversed from and to never divide by zero.
    // Points outside from..to fall outside the plot, and Paint clips them at the frame.
    const double span = std::max<double>(1.0, double(from.msecsTo(to)));
    const double x = plot.left() + double(from.msecsTo(point.time)) / span * plot.width();
    return QPointF(x, YOf(point.value, scale, plot));
}

void Paint(QPainter& painter, const QRectF& area, const TrendSeries& series, const QDateTime& from,
           const QDateTime& to, const Style& style, std::optional<int64_t> selected,
           const QLocale& locale) {
    // The outer save is matched by the restore at the end, so the pens, fonts and render hints set
    // here do not stay on the caller's painter.
    painter.save();
    painter.fillRect(area, style.background);
    const QRectF plot = PlotRect(area, style); // where the times fall
    const double inset = TimeInset(style);
    const QRectF frame = plot.adjusted(-inset, 0, inset, 0); // what is drawn
    const Scale scale = ScaleFor(series);

    painter.setPen(style.text);
    painter.setFont(style.titleFont);
    painter.drawText(QRectF(frame.left(), area.top(), frame.width(), style.topMargin),
                     Qt::AlignLeft | Qt::AlignVCenter, series.title);

    painter.fillRect(frame, style.plotBackground);
    // A second save holds the clip to the frame, which keeps band, grid, lines and points out of
    // the margins. It is restored before the border and the labels, which lie outside the frame.
    painter.save();
    painter.setClipRect(frame);
    if (series.hasBand()) {
        // A band with only one edge runs to the scale's end on its open side.
        const double top = YOf(series.bandHigh.value_or(scale.high), scale, plot);
        const double bottom = YOf(series.bandLow.value_or(scale.low), scale, plot);
        painter.fillRect(QRectF(frame.left(), top, frame.width(), bottom - top), style.band);
    }

    // The grid: the value labels' steps and the date labels' days.
    painter.setPen(QPen(style.grid, 1));
    // Interior lines only, since the scale's ends are the frame's edges. The half-step bound stops
    // a sum that lands a little under high from adding a line on the top edge.
    for (double v = scale.low + scale.step; v < scale.high - scale.step / 2; v += scale.step)
        painter.drawLine(QPointF(frame.left(), YOf(v, scale, plot)),
                         QPointF(frame.right(), YOf(v, scale, plot)));
    // The date labels count back from the start of the last day shown (today).
    const qint64 days = std::max<qint64>(1, from.daysTo(to));
    // The step is days/6 rounded up. 90 days give a step of 15, and labels fall at days 89, 74,
    // 59, 44, 29 and 14 counted from `from`.
    const qint64 dateStep = std::max<qint64>(1, (days + DateLabels - 1) / DateLabels);
    std::vector<qint64> labelDays;
    for (qint64 d = days - 1; d >= 0; d -= dateStep)
        labelDays.push_back(d);
    auto dayX = [&](qint64 d) { return plot.left() + double(d) / double(days) * plot.width(); };
    for (qint64 d : labelDays)
        painter.drawLine(QPointF(dayX(d), plot.top()), QPointF(dayX(d), plot.bottom()));

    if (series.target) {
        painter.setPen(QPen(style.target, 1, Qt::DashLine));
        const double y = YOf(*series.target, scale, plot);
        painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }
    painter.setPen(QPen(style.bandEdge, 2));
    for (const std::optional<double>& edge : {series.bandLow, series.bandHigh})
        if (edge) {
            const double y = YOf(*edge, scale, plot);
            painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
        }

    painter.setRenderHint(QPainter::Antialiasing, true);
    // A line needs two points; a single point is drawn only by the loop below.
    if (series.points.size() > 1) {
        QPainterPath path;
        path.moveTo(PointAt(series.points.front(), scale, plot, from, to));
        for (size_t i = 1; i < series.points.size(); ++i)
            path.lineTo(PointAt(series.points[i], scale, plot, from, to));
        painter.setPen(QPen(style.line, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    const double r = style.pointRadius;
    for (const TrendPoint& p : series.points) {
        const QPointF at = PointAt(p, scale, plot, from, to);
        // A point outside its band takes the outside colour, for both the dot and its ring.
        const QColor colour = p.inBand ? style.point : style.outside;
        painter.setPen(QPen(colour.darker(130), 1));
        painter.setBrush(colour);
        painter.drawEllipse(at, r, r);
        // The selected check gets a ring of twice the radius, which TimeInset keeps inside the
        // frame at the ends of the time axis.
        if (selected && p.checkId == *selected) {
            painter.setPen(QPen(colour, 2.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(at, r * 2, r * 2);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // With no points, the frame shows a note that no check falls in the period.
    if (series.points.empty()) {
        painter.setPen(style.line);
        painter.setFont(style.labelFont);
        painter.drawText(frame, Qt::AlignCenter, QStringLiteral("Žádná kontrola v tomto období"));
    }
    painter.restore();

    // The border is drawn after the clip is gone, so the frame's clip does not cut it.
    painter.setPen(QPen(style.bandEdge.darker(150), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);

    painter.setPen(style.text);
    painter.setFont(style.labelFont);
    const double labelHeight = 16;
    // An empty chart without a band has no values to label.
    const bool valued = !series.points.empty() || series.hasBand() || series.target;
    // Labels run from low to high inclusive, with the half step absorbing the sum's rounding. Each
    // is centred on its value and right-aligned in the left margin, 6 px short of its edge.
    for (double v = scale.low; valued && v <= scale.high + scale.step / 2; v += scale.step) {
        const double y = YOf(v, scale, plot);
        painter.drawText(
            QRectF(area.left(), y - labelHeight / 2, style.leftMargin - 6, labelHeight),
            Qt::AlignRight | Qt::AlignVCenter, Decimal(v, scale.decimals, locale));
    }
    const double labelWidth = 60;
    // Each date is `from`'s date plus d days, written as day.month. and centred on its grid line.
    for (qint64 d : labelDays) {
        const QString date = from.date().addDays(d).toString(QStringLiteral("d.M."));
        QRectF box(dayX(d) - labelWidth / 2, plot.bottom() + 2, labelWidth, style.bottomMargin - 2);
        // Every label stays inside the chart.
        if (box.right() > area.right())
            box.moveRight(area.right());
        if (box.left() < area.left())
            box.moveLeft(area.left());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, date);
    }
    painter.restore();
}

std::optional<int64_t> CheckNear(const QRectF& area, const TrendSeries& series,
                                 const QDateTime& from, const QDateTime& to, const Style& style,
                                 QPointF position, double reach) {
    // The same plot rectangle and scale as Paint, so positions match what was drawn.
    const QRectF plot = PlotRect(area, style);
    const Scale scale = ScaleFor(series);
    std::optional<int64_t> nearest;
    // Distances are compared squared against reach squared. A point exactly at reach still counts,
    // and on an equal distance the later point in the series wins.
    double best = reach * reach;
    for (const TrendPoint& p : series.points) {
        const QPointF d = PointAt(p, scale, plot, from, to) - position;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= best) {
            best = distance;
            nearest = p.checkId;
        }
    }
    // Nothing when the series is empty or no point lies within reach.
    return nearest;
}

} // namespace TrendChart
