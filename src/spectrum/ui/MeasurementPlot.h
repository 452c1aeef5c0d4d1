#pragma once

#include "spectrum/SpectrumPlot.h"

#include <QObject>
#include <QRect>

#include <array>
#include <span>

class PlotView;
class QLabel;
class QWidget;
struct AppState;
struct PlotState;

// The measurement panel's plot: the picture graf0 with the y labels LabelY(0..4) to its left and
// the fixed x label Label4(0) under it. The measurement panel places it; the count draws it.
class MeasurementPlot final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize DefaultSize{620, 200};

    // Builds the controls into the parent; plotRect is graf0's place, the labels go around it.
    MeasurementPlot(QWidget* parent, const QRect& plotRect);

    // DrawMeasurementPlot(LogScale): draws ShownSpectrum with the frame computed for it (the kit
    // nuclide's window, calibration 660 keV) and keeps PlotMax, KevPerChannel, WindowLow and
    // WindowHigh.
    void DrawMeasurementPlot(AppState& state, const PlotMath::PlotFrame& frame);

    // Draws a spectrum that is not the instrument's (a stored result's count) into its own plot
    // state; the program's ShownSpectrum and plot state stay as they are.
    void DrawSpectrum(PlotState& plot, std::span<const int32_t> s,
                      const PlotMath::PlotFrame& frame);

    PlotView* picture() const { return graf0_; }

private:
    SpectrumPlot plot_;
    PlotView* graf0_ = nullptr;
    std::array<QLabel*, 5> labelY_{};
    QLabel* label4_ = nullptr;
};
