#pragma once

#include "core/Command.h"

#include <QString>

struct InstrumentState;

// What a count shows and locks on the service panel, whichever screen started it: the plot graf1,
// the labels Label2(24) and Label2(22), and the command buttons lvButtons_H1.
class AcquisitionView {
public:
    virtual ~AcquisitionView() = default;

    // DrawServicePlot(LogScale): draws ShownSpectrum and recomputes PeakWindowCounts.
    virtual void DrawServicePlot() = 0;
    virtual void ShowCountLabels(const QString& timeText, const QString& countsText) = 0;
    virtual void SetCommandEnabled(Command command, bool enabled) = 0;
};

// The screen a count runs for. The service panel's plot and labels are always updated; a target
// adds its own read-out (the repeated measurement writes its Frm_opak labels here).
class AcquisitionTarget {
public:
    virtual ~AcquisitionTarget() = default;
    // After every shown poll and after the final read.
    virtual void ShowCountLabels(const InstrumentState& instrument) { (void)instrument; }
};
