#pragma once

#include "spectrum/PlotMath.h"

#include <QImage>
#include <QSize>

#include <span>

struct AppState;

// One spectrum plot: the service plot graf1 or the measurement plot graf0. A drawing computes the
// scale and the nuclide window from ShownSpectrum, stores them in the state (PeakWindowCounts is
// the figure the counts work with) and paints the finished picture into an image, which a view
// shows at once; the worker never sees a half-drawn plot.
class SpectrumPlot {
public:
    enum class Kind { Service, Measurement };

    explicit SpectrumPlot(Kind kind, QSize size = QSize(628, 236));

    Kind kind() const { return kind_; }
    double calibrationKev() const;

    // DrawServicePlot / DrawMeasurementPlot: mode is LogScale (0 linear, 1 logarithmic).
    // Sets PlotMax, KevPerChannel, WindowLow, WindowHigh and PeakWindowCounts (the service plot
    // also brings the cursor back to the middle) and repaints the image.
    PlotMath::PlotFrame Draw(AppState& state, int mode);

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
