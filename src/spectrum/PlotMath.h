#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>

struct AppState;

// The arithmetic of the spectrum plots, apart from any painting: the vertical scale, the nuclide
// window in channels, the counts in it and the texts of the axis labels. Spectra are indexed by
// channel (index 0 unused); a channel the array does not hold reads as 0.
namespace PlotMath {

constexpr int Channels = 1024;
// Energy of the Cs-137 line that the calibration puts on the peak's centre channel. The
// measurement plot has always used 660; its stored results rest on that value.
constexpr double ServiceCalibrationKev = 661.59;
constexpr double MeasurementCalibrationKev = 660.0;
// Channels below this one do not raise the scale (the noise edge would dwarf the spectrum).
constexpr int FirstScaledChannel = 50;

inline int32_t Channel(std::span<const int32_t> s, int i) {
    return i >= 0 && i < int(s.size()) ? s[size_t(i)] : 0;
}

// Top of the vertical scale: the largest count from channel 50 on, at least 10, times 1.1.
int32_t PlotMaxFor(std::span<const int32_t> s);

struct EnergyWindow {
    float KevPerChannel = 1;
    int32_t Low = 0; // first and last channel as the calibration gives them, not yet clipped
    int32_t High = 0;
};

// The nuclide's window (keV) in channels; a peak centre of 0 takes the energies as channels.
EnergyWindow WindowFor(float energyLow, float energyHigh, int peakCentre, double calibrationKev);

// The channels of a window that exist in the spectrum: first > last when none do.
struct ChannelRange {
    int first = 1;
    int last = 0;
};
ChannelRange ClipToSpectrum(int32_t low, int32_t high);

// Sum over the window's existing channels, every channel counted whether zero or not.
int32_t WindowSum(std::span<const int32_t> s, ChannelRange range);

// Everything one drawing computes; the plots set the program state from it.
struct PlotFrame {
    int32_t PlotMax = 10;
    bool hasWindow = false; // false when the nuclide table has no entry at the selected position
    EnergyWindow window;
    ChannelRange clipped;
    int32_t PeakWindowCounts = 0;
};
PlotFrame ComputeFrame(std::span<const int32_t> s, bool hasNuclide, float energyLow,
                       float energyHigh, int peakCentre, double calibrationKev);

// Whose window a plot shows and a count counts: the nuclide's position in the table, and the
// energy the plot puts on the calibration peak's centre channel.
struct WindowChoice {
    int nuclide = 0;
    double calibrationKev = ServiceCalibrationKev;
};
// The frame of a spectrum with the nuclide table and PeakCentre of the state.
PlotFrame FrameFor(std::span<const int32_t> s, const AppState& state, WindowChoice choice);

// Y labels 0 (bottom) .. 4 (top): k x PlotMax / 4 in "0.0E+00".
std::array<QString, 5> YLabels(int32_t plotMax);
// X labels of the service plot: channels, or energies when energyAxis is 1 and the peak centre
// is known (without a calibration the channels are shown rather than a division by zero).
std::array<QString, 7> ServiceXLabels(int energyAxis, int peakCentre);
// "Kurzor : " read-out; with energyAxis 1 the position is shown in keV when it can be.
QString CursorReadout(std::span<const int32_t> s, int cursorChannel, int energyAxis,
                      int peakCentre);

} // namespace PlotMath
