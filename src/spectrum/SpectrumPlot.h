#pragma once

#include "spectrum/PlotMath.h"

#include <QImage>
#include <QSize>

#include <span>

struct PlotState;

// One spectrum plot: the service plot graf1 or the measurement plot graf0. It paints a spectrum
// with the frame that the plot maths computed for it (scale, nuclide window) into an image, which
// a view shows at once; the worker never sees a half-drawn plot. Painting computes nothing that a
// count uses: the window counts come with the frame.
class SpectrumPlot {
public:
    enum class Kind { Service, Measurement };

    explicit SpectrumPlot(Kind kind, QSize size = QSize(628, 236));

    Kind kind() const { return kind_; }
    double calibrationKev() const;
    // The window of the nuclide at that position of the table, with this plot's calibration.
    PlotMath::WindowChoice Window(int nuclide) const { return {nuclide, calibrationKev()}; }

    // DrawServicePlot / DrawMeasurementPlot: mode is LogScale (0 linear, 1 logarithmic).
    // Paints s with its frame and keeps what it shows in the plot state: PlotMax, KevPerChannel,
    // WindowLow, WindowHigh (the service plot also brings the cursor back to the middle).
    void Draw(PlotState& plot, std::span<const int32_t> s, const PlotMath::PlotFrame& frame,
              int mode);

    void resize(QSize size);
    const QImage& image() const { return image_; }
    const PlotMath::PlotFrame& lastFrame() const { return frame_; }

    // Paints a computed frame into the image; touches no state.
    static void Render(QImage& image, Kind kind, std::span<const int32_t> s,
                       const PlotMath::PlotFrame& frame, int mode);

private:
    Kind kind_;
    QImage image_;
    PlotMath::PlotFrame frame_;
};
