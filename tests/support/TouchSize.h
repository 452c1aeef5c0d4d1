#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

// A scroll bar a finger can work: at least 40 px across, its two arrow buttons 40 px long.
inline void ExpectFingerSized(QScrollBar* bar) {
    ASSERT_TRUE(bar);
    SCOPED_TRACE(bar->objectName().toStdString());
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    EXPECT_GE(horizontal ? bar->height() : bar->width(), 40);
    EXPECT_GE(bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar), 40);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = std::max(bar->maximum(), bar->minimum() + 100);
    option.pageStep = bar->pageStep();
    option.rect = horizontal ? QRect(0, 0, 400, 40) : QRect(0, 0, 40, 400);
    for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
        const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
        EXPECT_GE(horizontal ? r.width() : r.height(), 40);
        EXPECT_GE(horizontal ? r.height() : r.width(), 40);
    }
}

// A list or grid a finger can scroll: both scroll bars finger-sized, and the content follows a
// drag (kinetic scrolling).
inline void ExpectTouchScrolling(QAbstractScrollArea* area) {
    ASSERT_TRUE(area);
    SCOPED_TRACE(area->objectName().toStdString());
    ExpectFingerSized(area->verticalScrollBar());
    ExpectFingerSized(area->horizontalScrollBar());
    EXPECT_TRUE(QScroller::hasScroller(area->viewport()));
    EXPECT_NE(QScroller::grabbedGesture(area->viewport()), Qt::GestureType(0));
}
