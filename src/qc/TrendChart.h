#pragma once

#include "qc/QcTrend.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <optional>

class QPainter;

// Paints one series of the trend (the values it is given, against their band) into a rectangle
// of any painter: the screen's chart and, later, a page of the monthly report. The scale and the
// positions are computed here from the series; nothing is read back from a picture.
namespace TrendChart {

struct Style {
    QColor background;
    QColor plotBackground;
    QColor band;
    QColor bandEdge;
    QColor target;
    QColor grid;
    QColor line;
    QColor point;
    QColor outside; // a point outside its band
    QColor text;
    QFont titleFont;
    QFont labelFont;
    double pointRadius = 4;
    double leftMargin = 64; // room for the value labels
    double rightMargin = 12;
    double topMargin = 24;    // the title
    double bottomMargin = 22; // the date labels
};

// The touch panel's chart: the colours of the program's panels and plots, finger-sized points.
Style ScreenStyle();
// The printed report's chart, in units of a quarter of a millimetre: black on white, a light
// band, thin lines.
Style PrintStyle();

struct Scale {
    double low = 0;
    double high = 1;
    double step = 1;  // between the value labels
    int decimals = 0; // of the value labels
};
// A scale in round steps that holds every point, the band and its centre, with a margin.
Scale ScaleFor(const TrendSeries& series);

QRectF PlotRect(const QRectF& area, const Style& style);
QPointF PointAt(const TrendPoint& point, const Scale& scale, const QRectF& plot,
                const QDateTime& from, const QDateTime& to);

void Paint(QPainter& painter, const QRectF& area, const TrendSeries& series, const QDateTime& from,
           const QDateTime& to, const Style& style, std::optional<int64_t> selected = std::nullopt,
           const QLocale& locale = QLocale());

// The check whose point lies nearest to `position` within `reach` (a finger's width), if any.
std::optional<int64_t> CheckNear(const QRectF& area, const TrendSeries& series,
                                 const QDateTime& from, const QDateTime& to, const Style& style,
                                 QPointF position, double reach);

} // namespace TrendChart
