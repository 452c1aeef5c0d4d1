#pragma once

#include "spectrum/AcquisitionView.h"

#include <QString>

#include <cstdint>

struct Services;
class McaLink;

// RunAcquisition: one count on the MCA. Start it for CountTime ("CST"), poll its status and
// spectrum ("GS", "GXT0") every half second while drawing the growing spectrum, leave when the
// MCA has finished or a stop was requested, and read the final spectrum ("GXT1").
// The loop runs inside the click that started it and lets events run, so "Stop" stays usable.
class AcquisitionCycle {
public:
    static constexpr double PollPauseSeconds = 0.5;

    AcquisitionCycle(Services& services, McaLink& link, AcquisitionView& view);

    // The caller sets CountTime first. Returns false, doing nothing, when a count already runs
    // (a second one would share the reply buffers and the spectrum arrays); true otherwise,
    // whatever the outcome, which stays in McaState, the arrays and the labels.
    bool RunAcquisition(AcquisitionTarget& target);
    bool RunAcquisition(); // for the service screen's control measurement

    // Label2(24) and Label2(22) of the service panel.
    static QString TimeLabel(float realTime, float liveTime);
    static QString CountsLabel(int32_t peakWindowCounts, int32_t totalCounts);

    // Buttons locked while a count runs: the tool bar and the service panel's buttons, except
    // "Stop" (Command::ControlStop), which is the one unlocked.
    static void LockCommands(AcquisitionView& view, bool locked);

private:
    void ShowSpectrum(AcquisitionTarget& target);
    void ClearSpectra();

    Services& services_;
    McaLink& link_;
    AcquisitionView& view_;
};
