#pragma once

#include "qc/QcTrend.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class TrendChartView;

// The trend of the daily checks: the peak's energy, the FWHM and the decay-corrected net rate of
// the last 90 days, each against its tolerance band, one above the other. A touched point shows
// its check's values in the line under the title. Sized for the work area of the main window.
class TrendPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 705; // the work area (Graf_P)
    static constexpr int Height = 500;

    explicit TrendPanel(QWidget* parent = nullptr);

    void setData(const TrendData& data);
    // Marks a check in all three charts and shows its values; nothing clears the mark.
    void select(std::optional<int64_t> checkId);

    TrendChartView* chart(int index) const { return charts_[size_t(index)]; }
    QString readout() const;

private:
    TrendData data_;
    QLabel* title_ = nullptr;
    QLabel* readout_ = nullptr;
    std::array<TrendChartView*, 3> charts_{};
};
