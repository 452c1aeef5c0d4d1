/*
 * Computes the numbers the spectrum plots are drawn from, without painting anything. A screen
 * calls FrameFor with a spectrum and a WindowChoice. FrameFor picks the nuclide from the state's
 * table and hands its keV limits, PeakCentre and the calibration energy to ComputeFrame.
 * ComputeFrame derives the vertical scale, converts the window to channels, clips it to
 * 1..Channels and sums the counts inside. The label helpers format axis and cursor texts from the
 * same PeakCentre.
 */
#include "spectrum/PlotMath.h"

#include "core/AppState.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace PlotMath {

namespace {

// Far outside any spectrum, yet small enough for the 16-bit channel fields.
constexpr double ChannelLimit = 30000.0;

// Clamping to ±30000 before rounding keeps a huge quotient, such as one produced by a tiny
// KevPerChannel, inside int32 and the 16-bit channel fields.
int32_t ToChannel(double value) {
    return NumberText::RoundHalfEven(std::clamp(value, -ChannelLimit, ChannelLimit));
}

constexpr std::array<int, 7> XLabelChannels{1, 170, 341, 512, 683, 854, 1024};

} // namespace

// Example: if the largest count from channel 50 on is 200, the top becomes 220. An all-zero or
// short spectrum gives 10, then 11. The last index is bounded by both Channels and the array
// length.
int32_t PlotMaxFor(std::span<const int32_t> s) {
    int32_t top = 0;
    const int last = std::min(Channels, int(s.size()) - 1);
    for (int i = FirstScaledChannel; i <= last; ++i)
        top = std::max(top, s[size_t(i)]);
    if (top < 10)
        top = 10;
    return NumberText::RoundHalfEven(double(top) * 1.1);
}

// Energies are rounded to whole keV first. Example: PeakCentre 512 at 661.59 keV gives about
// 1.2922 keV per channel, so 600..720 keV becomes channels 464..557. A PeakCentre of 0 uses 1 keV
// per channel.
EnergyWindow WindowFor(float energyLow, float energyHigh, int peakCentre, double calibrationKev) {
    EnergyWindow w;
    const double e1 = NumberText::RoundHalfEven(energyLow);
    const double e2 = NumberText::RoundHalfEven(energyHigh);
    w.KevPerChannel = peakCentre != 0 ? float(calibrationKev / peakCentre) : 1.0f;
    w.Low = ToChannel(e1 / w.KevPerChannel);
    w.High = ToChannel(e2 / w.KevPerChannel);
    return w;
}

// Example: a window of 1100..1200 clips to {1100, 1024}, where first > last, so WindowSum visits
// no channel and returns 0.
ChannelRange ClipToSpectrum(int32_t low, int32_t high) {
    return {std::max(low, 1), std::min(high, int32_t(Channels))};
}

int32_t WindowSum(std::span<const int32_t> s, ChannelRange range) {
    // Channels the array does not hold read as 0: only the ones it holds are visited, so no
    // window, however wide, costs more than the spectrum itself.
    const int64_t first = std::max<int64_t>(range.first, 0);
    const int64_t last = std::min<int64_t>(range.last, int64_t(s.size()) - 1);
    int64_t sum = 0;
    for (int64_t i = first; i <= last; ++i)
        sum += s[size_t(i)];
    // The sum is taken in 64 bits and clamped, so a window whose total exceeds int32 saturates
    // instead of wrapping.
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

PlotFrame ComputeFrame(std::span<const int32_t> s, bool hasNuclide, float energyLow,
                       float energyHigh, int peakCentre, double calibrationKev) {
    PlotFrame f;
    f.PlotMax = PlotMaxFor(s);
    f.hasWindow = hasNuclide;
    if (hasNuclide) {
        f.window = WindowFor(energyLow, energyHigh, peakCentre, calibrationKev);
        f.clipped = ClipToSpectrum(f.window.Low, f.window.High);
        f.PeakWindowCounts = WindowSum(s, f.clipped);
    } else {
        // Without a nuclide the channel range stays empty and PeakWindowCounts stays 0, yet
        // KevPerChannel still follows the calibration.
        f.window.KevPerChannel = peakCentre != 0 ? float(calibrationKev / peakCentre) : 1.0f;
    }
    return f;
}

PlotFrame FrameFor(std::span<const int32_t> s, const AppState& state, WindowChoice choice) {
    const auto& nuclides = state.shell.Nuclides;
    // A negative or past-the-end position means no nuclide; the default record only fills the
    // unused energy arguments.
    const bool hasNuclide = choice.nuclide >= 0 && choice.nuclide < int(nuclides.size());
    const NuclideRecord none;
    const NuclideRecord& n = hasNuclide ? nuclides[size_t(choice.nuclide)] : none;
    return ComputeFrame(s, hasNuclide, n.EnergyLow, n.EnergyHigh, state.mca.PeakCentre,
                        choice.calibrationKev);
}

// Example: plotMax 220 gives 0, 55, 110, 165 and 220, formatted as "0.0E+00".
std::array<QString, 5> YLabels(int32_t plotMax) {
    std::array<QString, 5> labels;
    for (int k = 0; k < 5; ++k)
        labels[size_t(k)] =
            NumberText::Format(k * double(plotMax) / 4.0, QStringLiteral("0.0E+00"));
    return labels;
}

std::array<QString, 7> ServiceXLabels(int energyAxis, int peakCentre) {
    std::array<QString, 7> labels;
    for (size_t k = 0; k < labels.size(); ++k) {
        const int c = XLabelChannels[k];
        // Example: energyAxis 1 with PeakCentre 512 labels channel 1024 as 1024 / 512 × 661.59 =
        // "1323.2". The service value is always used here, never MeasurementCalibrationKev.
        labels[k] = energyAxis == 1 && peakCentre != 0
                        ? NumberText::Format(c / double(peakCentre) * ServiceCalibrationKev,
                                             QStringLiteral("#0.0"))
                        : QString::number(c);
    }
    return labels;
}

QString CursorReadout(std::span<const int32_t> s, int cursorChannel, int energyAxis,
                      int peakCentre) {
    const QString position =
        energyAxis == 1 && peakCentre != 0
            ? NumberText::Format(cursorChannel * ServiceCalibrationKev / peakCentre,
                                 QStringLiteral("#0.0"))
            : QString::number(cursorChannel);
    // Channel() returns 0 for a cursor outside the array, so the read-out then shows a count of 0.
    return QStringLiteral("Kurzor : ") + position + QStringLiteral(" / ") +
           QString::number(Channel(s, cursorChannel));
}

} // namespace PlotMath
