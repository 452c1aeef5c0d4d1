/*
 * Shows one trend series on screen through TrendChart and reports which check a press hit, using
 * the same rectangle and screen style for both.
 */
#include "qc/ui/TrendChartView.h"

#include <QMouseEvent>
#include <QPainter>

TrendChartView::TrendChartView(QWidget* parent) : QWidget(parent) {
    // Paint fills the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendChartView::setSeries(const TrendSeries& series, const QDateTime& from,
                               const QDateTime& to) {
    series_ = series;
    from_ = from;
    to_ = to;
    update();
}

void TrendChartView::setSelected(std::optional<int64_t> checkId) {
    selected_ = checkId;
    update();
}

void TrendChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TrendChart::Paint(painter, QRectF(rect()), series_, from_, to_, style_, selected_);
}

void TrendChartView::mousePressEvent(QMouseEvent* event) {
    // A press is looked up only when a listener is set.
    if (onTouched)
        onTouched(TrendChart::CheckNear(QRectF(rect()), series_, from_, to_, style_,
                                        event->position(), TouchReach));
}
