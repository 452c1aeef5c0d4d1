#pragma once

#include "spectrum/PlotMath.h"

#include <QString>

#include <cstdint>
#include <span>

// The photopeak of a check source in a spectrum, from its shape above the local continuum: the
// centroid, the full width at half maximum (interpolated between channels at half the height),
// the height and the net area. Spectra are indexed by channel as everywhere (index 0 unused).
namespace PeakAnalysis {

struct Peak {
    bool found = false;
    QString problem;     // why no peak was found, in the worker's words
    double centroid = 0; // channel
    double fwhm = 0;     // channels
    double height = 0;   // counts above the continuum at the top
    double netArea = 0;  // counts above the continuum in the region
    int first = 0;       // the region the continuum is drawn across
    int last = 0;
    double continuumFirst = 0; // the continuum at the region's ends, counts per channel
    double continuumLast = 0;
};

// The strongest peak in the search range. The region is the peak's top ± 1.5 times its rough
// width; the continuum is the straight line between the means of three channels at each end;
// the height comes from a parabola fitted to the top, so that the noise of one channel does
// not narrow the width.
Peak Find(std::span<const int32_t> s, PlotMath::ChannelRange search);

// Where the peak of a window is looked for: the window widened by half its width on each side
// (a drifted peak is still found and shown), within the spectrum.
PlotMath::ChannelRange SearchRange(PlotMath::ChannelRange window);

} // namespace PeakAnalysis
