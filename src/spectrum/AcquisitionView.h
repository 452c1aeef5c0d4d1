#pragma once

#include "core/Command.h"
#include "spectrum/PlotMath.h"

#include <QString>

// What the service panel shows and locks, whichever command drew it: the plot graf1, the labels
// Label2(24) and Label2(22), and the command buttons lvButtons_H1.
class AcquisitionView {
public:
    virtual ~AcquisitionView() = default;

    // DrawServicePlot(LogScale): draws ShownSpectrum with the frame computed for it.
    virtual void DrawServicePlot(const PlotMath::PlotFrame& frame) = 0;
    virtual void ShowCountLabels(const QString& timeText, const QString& countsText) = 0;
    virtual void SetCommandEnabled(Command command, bool enabled) = 0;
};
