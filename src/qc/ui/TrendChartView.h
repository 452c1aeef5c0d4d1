#pragma once

#include "qc/QcTrend.h"
#include "qc/TrendChart.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

// One chart of the trend on the screen: draws the series it is handed and tells which check's
// point a finger touched.
class TrendChartView final : public QWidget {
    Q_OBJECT
public:
    // How far from a point a touch still hits it (about a fingertip).
    static constexpr double TouchReach = 24;

    explicit TrendChartView(QWidget* parent = nullptr);

    void setSeries(const TrendSeries& series, const QDateTime& from, const QDateTime& to);
    void setSelected(std::optional<int64_t> checkId);
    const TrendSeries& series() const { return series_; }

    // The check whose point was touched; nothing when the touch hit no point.
    std::function<void(std::optional<int64_t>)> onTouched;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TrendSeries series_;
    QDateTime from_;
    QDateTime to_;
    std::optional<int64_t> selected_;
    TrendChart::Style style_ = TrendChart::ScreenStyle();
};
