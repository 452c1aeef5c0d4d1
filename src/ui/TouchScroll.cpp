/*
 * Adapts scroll areas for use with a finger. A proxy style on each scroll bar widens it. Apply
 * also makes item views scroll by pixels and lets QScroller drag the viewport without overshoot.
 * FitColumns narrows one column so that a grid of fixed columns fits beside the wide vertical bar.
 */
#include "ui/TouchScroll.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QScroller>
#include <QTableView>

namespace TouchScroll {

namespace {

// The application's style with scroll bars of a finger's width; its arrow buttons are square, so
// they grow with it.
class TouchStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent || metric == PM_ScrollBarSliderMin)
            return BarWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

void ApplyToBar(QScrollBar* bar) {
    // setStyle does not take ownership of the style, so the style is parented to the bar and goes
    // with it.
    auto* style = new TouchStyle;
    style->setParent(bar);
    bar->setStyle(style);
    if (bar->orientation() == Qt::Horizontal)
        bar->setMinimumHeight(BarWidth);
    else
        bar->setMinimumWidth(BarWidth);
}

void FitColumns(QTableView* grid, int yieldingColumn) {
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar's width is always counted, whether or not the bar is shown.
    int used = 2 * grid->frameWidth() + BarWidth;
    if (!grid->verticalHeader()->isHidden())
        used += grid->verticalHeader()->width();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            used += grid->columnWidth(c);
    const int missing = used - grid->width();
    if (missing > 0)
        grid->setColumnWidth(yieldingColumn,
                             std::max(40, grid->columnWidth(yieldingColumn) - missing));
}

void Apply(QAbstractScrollArea* area) {
    ApplyToBar(area->verticalScrollBar());
    ApplyToBar(area->horizontalScrollBar());
    if (auto* view = qobject_cast<QAbstractItemView*>(area)) {
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    // With the left-mouse gesture, a press on the viewport can start a drag instead of reaching
    // the list at once.
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(area->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    // The list stops at its ends rather than springing back.
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
}

} // namespace TouchScroll
