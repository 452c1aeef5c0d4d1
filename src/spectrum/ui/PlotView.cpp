/*
 * Shows the finished image of a SpectrumPlot and converts pointer positions to channels. A resize
 * resizes the plot's image, so painting only copies that image to the widget.
 */
#include "spectrum/ui/PlotView.h"

#include "spectrum/PlotMath.h"
#include "spectrum/SpectrumPlot.h"

#include <QMouseEvent>
#include <QPainter>

PlotView::PlotView(SpectrumPlot& plot, const QString& objectName, QWidget* parent)
    : QWidget(parent), plot_(plot) {
    setObjectName(objectName);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void PlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), plot_.image());
}

void PlotView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    plot_.resize(size());
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
    // With 1024 channels on a 512-pixel-wide view, x = 256 reports 512.0. The width check avoids
    // dividing by zero.
    if (onPointerMove && width() > 0)
        onPointerMove(event->position().x() * PlotMath::Channels / width());
    QWidget::mouseMoveEvent(event);
}
