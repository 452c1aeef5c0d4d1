#pragma once

#include <QWidget>

#include <functional>

class SpectrumPlot;

// A plot picture (graf1, graf0): shows the finished image of its SpectrumPlot and reports the
// pointer's position in channels.
class PlotView final : public QWidget {
    Q_OBJECT
public:
    PlotView(SpectrumPlot& plot, const QString& objectName, QWidget* parent);

    // x of the pointer in plot units (0 at the left edge, 1024 at the right).
    std::function<void(double x)> onPointerMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    SpectrumPlot& plot_;
};
