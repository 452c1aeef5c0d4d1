/*
 * Tests the spectrum arithmetic of PlotMath (the plot maximum, the energy window in channels,
 * clipping to the channels that exist, axis labels and the cursor readout) and the drawing done by
 * SpectrumPlot. Spectra hold Channels + 1 entries with entry 0 left unused. StateWith puts a
 * single nuclide into an AppState and selects it. DrawShown takes the same steps a count does,
 * computing the frame and then drawing it, which also writes the scale and window into state.plot.
 * ColoursIn collects the colours of an image region, so a test can tell what was drawn without
 * comparing every pixel.
 */
#include "spectrum/PlotMath.h"
#include "SpectrumTestSupport.h"
#include "core/AppState.h"
#include "spectrum/SpectrumPlot.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using Spectrum = std::vector<int32_t>;

// Entry 0 is zeroed and channels 1 through Channels hold the value, the layout every spectrum here
// uses.
Spectrum Flat(int32_t value) {
    Spectrum s(PlotMath::Channels + 1, value);
    s[0] = 0;
    return s;
}

// The one nuclide sits at index 0 and is selected; a peak centre of 0 makes the window work in
// channels instead of keV.
AppState StateWith(const Spectrum& s, float eLow, float eHigh, int16_t peakCentre) {
    AppState state;
    state.instrument.ShownSpectrum = s;
    state.shell.Nuclides.push_back({1, QStringLiteral("Test"), eLow, eHigh});
    state.plot.SelectedNuclide = 0;
    state.mca.PeakCentre = peakCentre;
    return state;
}

// What a count does before it draws: the frame of the shown spectrum for the selected nuclide;
// then the plot draws that frame.
PlotMath::PlotFrame DrawShown(SpectrumPlot& plot, AppState& state, int mode) {
    // The frame is worked out from the plot's own window, which depends on its kind, before Draw
    // paints it; Draw updates state.plot, which is what the tests then read.
    const auto frame = PlotMath::FrameFor(state.instrument.ShownSpectrum, state,
                                          plot.Window(state.plot.SelectedNuclide));
    plot.Draw(state.plot, state.instrument.ShownSpectrum, frame, mode);
    return frame;
}

// x1 = -1 means up to the last column; alpha is forced to opaque, so the colours compare equal to
// qRgb values.
std::set<QRgb> ColoursIn(const QImage& image, int x0 = 0, int x1 = -1) {
    std::set<QRgb> colours;
    if (x1 < 0)
        x1 = image.width() - 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x <= x1; ++x)
            colours.insert(image.pixel(x, y) | 0xFF000000u);
    return colours;
}

} // namespace

// The scale is the largest count from channel 50 up to the last channel times 1.1, never below 10
// × 1.1 = 11, with halves rounded to even: 15 gives 16.5 and so 16, 25 gives 27.5 and so 28.
TEST(PlotMax, LargestFromChannel50TimesOnePointOneHalvesToEven) {
    const struct {
        int channel;
        int32_t value;
        int32_t background;
        int32_t plotMax;
    } cases[] = {
        {0, 0, 0, 11},          // all zero: 10 x 1.1
        {49, 100000, 100, 110}, // a tall peak below channel 50 does not raise the scale
        {50, 1000, 5, 1100},    {1024, 1000, 5, 1100}, // the last channel counts
        {600, 9, 0, 11},                               // below 10 the scale stays at 11
        {600, 15, 0, 16},                              // 16.5 rounds to even
        {600, 25, 0, 28},                              // 27.5 rounds to even
    };
    for (const auto& c : cases) {
        Spectrum s = Flat(c.background);
        s[size_t(c.channel)] = c.value;
        EXPECT_EQ(PlotMath::PlotMaxFor(s), c.plotMax) << "channel " << c.channel;
    }
}

// keV per channel is the calibration energy over the peak centre, so 660 / 512 = 1.28906, and the
// window edges become 600 / 1.28906 ≈ 465.5 → 465 and 720 / 1.28906 ≈ 558.6 → 559; with peak
// centre 0 one channel counts as 1 keV, and 721.5 halves to the even 722.
TEST(EnergyWindow, BothCalibrationsAndMissingPeakCentre) {
    const struct {
        double calibration;
        int peakCentre;
        float eLow, eHigh;
        float kevPerChannel;
        int32_t low, high;
    } cases[] = {
        {PlotMath::ServiceCalibrationKev, 512, 600, 720, 1.29217f, 464, 557},
        {PlotMath::MeasurementCalibrationKev, 512, 600, 720, 1.28906f, 465, 559},
        {PlotMath::ServiceCalibrationKev, 0, 600, 720, 1.0f, 600, 720},
        {PlotMath::MeasurementCalibrationKev, 0, 600.5f, 721.5f, 1.0f, 600,
         722}, // keV halves to even
    };
    for (const auto& c : cases) {
        const auto w = PlotMath::WindowFor(c.eLow, c.eHigh, c.peakCentre, c.calibration);
        EXPECT_NEAR(w.KevPerChannel, c.kevPerChannel, 1e-5) << c.calibration;
        EXPECT_EQ(w.Low, c.low) << c.calibration << " " << c.peakCentre;
        EXPECT_EQ(w.High, c.high) << c.calibration << " " << c.peakCentre;
    }
}

// Each channel holds its own number, so a window's sum is an arithmetic series: 1000 through 1024
// is 25 channels summing to 25300, and 1 through 3 sums to 6.
TEST(EnergyWindow, ClippedToTheChannelsThatExist) {
    Spectrum s = Flat(0);
    for (int i = 1; i <= PlotMath::Channels; ++i)
        s[size_t(i)] = i;
    const struct {
        float eLow, eHigh;
        int first, last;
        int32_t sum;
    } cases[] = {
        {1000, 1100, 1000, 1024, (1000 + 1024) * 25 / 2}, // reaches past the last channel
        {-20, 3, 1, 3, 6},                                // starts below channel 1
        {1100, 1200, 1100, 1024, 0},                      // lies wholly beyond the spectrum
        {-50, -10, 1, -10, 0},
    };
    for (const auto& c : cases) {
        // Peak centre 0, so eLow and eHigh are taken directly as channels.
        const auto f = PlotMath::ComputeFrame(s, true, c.eLow, c.eHigh, 0, 660.0);
        EXPECT_EQ(f.clipped.first, c.first) << c.eLow;
        EXPECT_EQ(f.clipped.last, c.last) << c.eLow;
        EXPECT_EQ(f.PeakWindowCounts, c.sum) << c.eLow;
    }
}

// The service window is 464..557, 94 channels: the 1000 at 470 plus 93 channels of 2 gives 1000 +
// 2 × 93; the scale is 1000 × 1.1 = 1100.
TEST(SpectrumPlotDraw, SetsTheStateFromTheSpectrum) {
    Spectrum s = Flat(2);
    s[470] = 1000;
    AppState state = StateWith(s, 600, 720, 512);
    state.plot.CursorChannel = 77;

    SpectrumPlot service(SpectrumPlot::Kind::Service);
    auto frame = DrawShown(service, state, 0);
    EXPECT_EQ(state.plot.PlotMax, 1100);
    EXPECT_EQ(state.plot.WindowLow, 464);
    EXPECT_EQ(state.plot.WindowHigh, 557);
    EXPECT_EQ(frame.PeakWindowCounts, 1000 + 2 * (557 - 464));
    EXPECT_EQ(state.plot.CursorChannel, 512); // every redraw brings the cursor to the middle

    SpectrumPlot measurement(SpectrumPlot::Kind::Measurement);
    frame = DrawShown(measurement, state, 0);
    EXPECT_EQ(state.plot.WindowLow, 465);
    EXPECT_EQ(state.plot.WindowHigh, 559);
    EXPECT_EQ(frame.PeakWindowCounts, 1000 + 2 * (559 - 465));

    state.plot.CursorChannel = 0; // a cursor at the left edge stays there
    DrawShown(service, state, 0);
    EXPECT_EQ(state.plot.CursorChannel, 0);
}

// Index 3 lies beyond the one-entry nuclide table, so no window is drawn and nothing is summed.
TEST(SpectrumPlotDraw, NoNuclideGivesNoWindowAndNoCounts) {
    AppState state = StateWith(Flat(5), 600, 720, 512);
    state.plot.SelectedNuclide = 3; // beyond the table
    SpectrumPlot plot(SpectrumPlot::Kind::Service);
    EXPECT_EQ(DrawShown(plot, state, 0).PeakWindowCounts, 0);
    EXPECT_FALSE(ColoursIn(plot.image()).count(qRgb(250, 150, 150)));
}

// For both kinds and both modes only two colours may appear, the background and the grid, because
// an all-zero spectrum draws neither bars nor a window.
TEST(SpectrumPlotDraw, AllZeroSpectrumShowsOnlyTheGrid) {
    for (auto kind : {SpectrumPlot::Kind::Service, SpectrumPlot::Kind::Measurement}) {
        for (int mode : {0, 1}) {
            AppState state = StateWith(Flat(0), 126, 154, 512);
            SpectrumPlot plot(kind);
            const auto frame = DrawShown(plot, state, mode);
            EXPECT_EQ(state.plot.PlotMax, 11);
            EXPECT_EQ(frame.PeakWindowCounts, 0);
            const bool service = kind == SpectrumPlot::Kind::Service;
            const std::set<QRgb> expected{service ? qRgb(192, 255, 192) : qRgb(255, 255, 255),
                                          service ? qRgb(100, 100, 100) : qRgb(192, 192, 192)};
            EXPECT_EQ(ColoursIn(plot.image()), expected) << service << " mode " << mode;
        }
    }
}

// With peak centre 0 the window is channels 500..550; the odd ones, 501 through 549, are 25
// channels of 50, while 500 and 550 hold 0.
TEST(SpectrumPlotDraw, LogarithmicModeSkipsZeroPairsButStillSums) {
    // Window channels alternate 0 and 50: every pair holds a zero.
    Spectrum s = Flat(20);
    for (int i = 400; i <= 600; ++i)
        s[size_t(i)] = i % 2 ? 50 : 0;
    AppState state = StateWith(s, 500, 550, 0);
    const int32_t expected = 25 * 50 + 0; // 501, 503 ... 549

    SpectrumPlot plot(SpectrumPlot::Kind::Service, QSize(1024, 200));
    EXPECT_EQ(DrawShown(plot, state, 1).PeakWindowCounts, expected);
    const auto logColours = ColoursIn(plot.image(), 500, 549);
    EXPECT_FALSE(logColours.count(qRgb(250, 150, 150)));
    EXPECT_FALSE(logColours.count(qRgb(200, 0, 0)));

    EXPECT_EQ(DrawShown(plot, state, 0).PeakWindowCounts, expected);
    const auto linColours = ColoursIn(plot.image(), 500, 549);
    EXPECT_TRUE(linColours.count(qRgb(250, 150, 150)));
    EXPECT_TRUE(linColours.count(qRgb(250, 0, 0)));
}

// The huge count at channel 20 lies below channel 50, so it leaves the scale at 11 and its bar
// runs past the top of the image.
TEST(SpectrumPlotDraw, PeakBelowChannel50IsCutAtTheTop) {
    Spectrum s = Flat(10);
    s[20] = 1000000;
    AppState state = StateWith(s, 600, 720, 512);
    SpectrumPlot plot(SpectrumPlot::Kind::Measurement, QSize(1024, 100));
    DrawShown(plot, state, 0);
    EXPECT_EQ(state.plot.PlotMax, 11);
    // Channel 19 is filled up to the level of channel 20, which lies above the top.
    EXPECT_EQ(plot.image().pixel(19, 1) | 0xFF000000u, qRgb(150, 250, 150));
}

// The Y labels divide the maximum into four steps, 4400 / 4 = 1100; the X labels give seven
// positions, in channels, in keV when the energy axis is on, or in channels again when the peak
// centre is 0.
TEST(PlotLabels, YLabelsXLabelsAndCursor) {
    const auto y = PlotMath::YLabels(4400);
    const std::array<QString, 5> yExpected{"0,0E+00", "1,1E+03", "2,2E+03", "3,3E+03", "4,4E+03"};
    EXPECT_EQ(y, yExpected);

    const struct {
        int energyAxis;
        int peakCentre;
        std::array<const char*, 7> labels;
    } cases[] = {
        {0, 512, {"1", "170", "341", "512", "683", "854", "1024"}},
        {1, 512, {"1,3", "219,7", "440,6", "661,6", "882,6", "1103,5", "1323,2"}},
        {1, 0, {"1", "170", "341", "512", "683", "854", "1024"}}, // no calibration: channels
    };
    for (const auto& c : cases) {
        const auto labels = PlotMath::ServiceXLabels(c.energyAxis, c.peakCentre);
        for (size_t k = 0; k < 7; ++k)
            EXPECT_EQ(labels[k], QString::fromUtf8(c.labels[k])) << c.energyAxis << " " << k;
    }

    Spectrum s = Flat(0);
    s[512] = 77;
    EXPECT_EQ(PlotMath::CursorReadout(s, 512, 0, 512), QStringLiteral("Kurzor : 512 / 77"));
    EXPECT_EQ(PlotMath::CursorReadout(s, 512, 1, 512), QStringLiteral("Kurzor : 661,6 / 77"));
    EXPECT_EQ(PlotMath::CursorReadout(s, 512, 1, 0), QStringLiteral("Kurzor : 512 / 77"));
    // Cursor at channel 0 with no calibration reads "0 / 0", the value of entry 0.
    EXPECT_EQ(PlotMath::CursorReadout(s, 0, 0, 0), QStringLiteral("Kurzor : 0 / 0"));
}
