/*
 * Paints a spectrum and its frame into an off-screen image. Draw keeps the frame, copies its scale
 * and window into PlotState, and calls Render. Render fills the background, draws every channel as
 * step boxes, draws the nuclide window over them in its own colours, and draws the grid last.
 * Canvas converts plot units to pixels, with y measured downward from the top, so a count v sits
 * at H minus its height.
 */
#include "spectrum/SpectrumPlot.h"

#include "core/AppState.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct Colours {
    QColor background;
    QColor grid;
    QColor windowOutline;
    int gridStep;
};

const QColor SpectrumOutline(0, 200, 0);
const QColor SpectrumFill(150, 250, 150);
const QColor WindowFill(250, 150, 150);

// The service plot gets a green background, grid lines every 85 channels and a lighter red window
// outline in linear mode than in log mode. The measurement plot gets a white background and grid
// lines every 100 channels.
Colours ColoursFor(SpectrumPlot::Kind kind, int mode) {
    if (kind == SpectrumPlot::Kind::Service)
        return {QColor(192, 255, 192), QColor(100, 100, 100),
                mode == 1 ? QColor(200, 0, 0) : QColor(250, 0, 0), 85};
    return {QColor(255, 255, 255), QColor(192, 192, 192), QColor(200, 0, 0), 100};
}

// Maps plot units (x = channel 0..1024, y = 0 at the top .. H at the bottom) to pixels. Boxes
// include both edges, so a step between equal heights still shows as one pixel row.
class Canvas {
public:
    Canvas(QPainter& painter, QSize size, double height)
        : p_(painter), w_(size.width()), h_(size.height()), scaleY_(h_ / height) {}

    // A channel maps to a pixel column in proportion to the width, so a channel halfway along the
    // range lands at half the width.
    int px(double x) const { return int(std::floor(x * w_ / double(PlotMath::Channels))); }
    int py(double y) const {
        // Clamping just beyond the image keeps huge scaled values from overflowing int while they
        // still fall outside the image.
        return int(std::floor(std::clamp(y * scaleY_, -2.0, double(h_) + 2.0)));
    }

    // Each box is at least one pixel wide, even when a channel is narrower than a pixel. A box
    // entirely above or below the image is skipped. Otherwise it is cut to the image, and both
    // edge rows are included in its height.
    void Box(int channel, double ya, double yb, const QColor& colour) {
        const int x0 = px(channel);
        const int x1 = std::max(px(channel + 1), x0 + 1);
        int y0 = py(std::min(ya, yb));
        int y1 = py(std::max(ya, yb));
        if (y1 < 0 || y0 >= h_)
            return;
        y0 = std::max(y0, 0);
        y1 = std::min(y1, h_ - 1);
        p_.fillRect(QRect(x0, y0, x1 - x0, y1 - y0 + 1), colour);
    }
    void HLine(double y, const QColor& colour) {
        const int row = py(y);
        // A row equal to the height, the baseline y = H, is drawn on the last pixel row so it
        // stays visible.
        if (row < 0 || row > h_)
            return;
        p_.fillRect(QRect(0, std::min(row, h_ - 1), w_, 1), colour);
    }
    void VLine(double x, const QColor& colour) {
        p_.fillRect(QRect(std::min(px(x), w_ - 1), 0, 1, h_), colour);
    }

private:
    QPainter& p_;
    int w_;
    int h_;
    double scaleY_;
};

} // namespace

SpectrumPlot::SpectrumPlot(Kind kind, QSize size) : kind_(kind) {
    resize(size);
}

double SpectrumPlot::calibrationKev() const {
    return kind_ == Kind::Service ? PlotMath::ServiceCalibrationKev
                                  : PlotMath::MeasurementCalibrationKev;
}

void SpectrumPlot::resize(QSize size) {
    // An empty size is replaced by 1x1 so the image is never null.
    if (size.isEmpty())
        size = QSize(1, 1);
    // The image is recreated only when the size changes, so resizing to the same size keeps the
    // last drawing.
    if (image_.size() != size) {
        image_ = QImage(size, QImage::Format_RGB32);
        image_.fill(ColoursFor(kind_, 0).background); // blank until the first drawing
    }
}

void SpectrumPlot::Draw(PlotState& plot, std::span<const int32_t> s,
                        const PlotMath::PlotFrame& frame, int mode) {
    frame_ = frame;
    plot.PlotMax = frame_.PlotMax;
    plot.KevPerChannel = frame_.window.KevPerChannel;
    // The window bounds are clamped to 0..Channels+1 before being narrowed to int16_t.
    plot.WindowLow = int16_t(std::clamp(frame_.clipped.first, 0, PlotMath::Channels + 1));
    plot.WindowHigh = int16_t(std::clamp(frame_.clipped.last, 0, PlotMath::Channels + 1));
    // On the service plot a nonzero cursor is brought back to channel 512; a cursor of 0 stays at
    // 0.
    if (kind_ == Kind::Service && plot.CursorChannel != 0)
        plot.CursorChannel = 512;
    Render(image_, kind_, s, frame_, mode);
}

void SpectrumPlot::Render(QImage& image, Kind kind, std::span<const int32_t> s,
                          const PlotMath::PlotFrame& frame, int mode) {
    const Colours colours = ColoursFor(kind, mode);
    image.fill(colours.background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const bool log = mode == 1;
    // A plotMax of at least 2 keeps H positive in both modes (log 2 > 0), so Canvas never divides
    // by zero. A PlotMax of 0 is drawn as 2.
    const double plotMax = std::max(frame.PlotMax, 2);
    const double H = log ? std::log(plotMax) : plotMax;
    Canvas canvas(painter, image.size(), H);
    auto f = [log](int32_t v) { return log ? std::log(double(v)) : double(v); };

    // The outline box spans the step from count a to count b at column i; the fill box runs from
    // the baseline up to b. In log mode, a pair containing a count of 0 or less is skipped, since
    // its log is undefined. A count of 1 lies on the baseline because log 1 = 0.
    auto drawChannel = [&](int i, const QColor& outline, const QColor& fill) {
        const int32_t a = PlotMath::Channel(s, i);
        const int32_t b = PlotMath::Channel(s, i + 1);
        if (log && (a <= 0 || b <= 0))
            return;
        canvas.Box(i, H - f(a), H - f(b), outline);
        canvas.Box(i, H, H - f(b), fill);
    };

    // The loop stops one channel short of the end because each channel also reads the next.
    for (int i = 1; i <= PlotMath::Channels - 1; ++i)
        drawChannel(i, SpectrumOutline, SpectrumFill);

    if (frame.hasWindow) {
        // Each window channel also reads the next one, so the drawing stops at 1023.
        const int last = std::min(frame.clipped.last, PlotMath::Channels - 1);
        for (int i = frame.clipped.first; i <= last; ++i)
            drawChannel(i, colours.windowOutline, WindowFill);
    }

    // Horizontal lines sit at quarters of plotMax. In log mode H is only log(plotMax), so with
    // plotMax 1000 (H ≈ 6.9) only the k = 0 line at the top is drawn.
    for (int k = 0; k <= 4; ++k) {
        const double y = k * plotMax / 4.0;
        if (y <= H)
            canvas.HLine(y, colours.grid);
    }
    for (int x = 1; x <= PlotMath::Channels; x += colours.gridStep)
        canvas.VLine(x, colours.grid);
}
