#pragma once

#include "instrument/McaProtocol.h"
#include "spectrum/AcquisitionView.h"
#include "spectrum/PlotMath.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct AppState;
struct Services;
class McaCommands;

// One spectrum of a count as it was read and shown (a poll's or the final read's), with the
// counts in its nuclide window computed before anything was drawn.
struct CountReading {
    PlotMath::PlotFrame frame; // scale, window and PeakWindowCounts of the spectrum
    int32_t TotalCounts = 0;
    float RealTime = 0;
    float LiveTime = 0;
    std::vector<int32_t> spectrum; // as read (0..ChannelCount), kept as data

    int32_t PeakWindowCounts() const { return frame.PeakWindowCounts; }
};

// How a count ended and what it read; each reading carries its spectrum (the shown spectrum
// changes with the next count).
struct CountOutcome {
    enum class End {
        AlreadyRunning, // another count owns the MCA: nothing was sent
        NotStarted,     // "CST" was not answered: no polling, no final read
        Refused,        // the MCA refused the start or was busy: no polling, no final read
        Completed,      // the MCA finished, or a stop came from outside; the final read followed
        Stopped,        // the target asked to stop: the cycle sent "CSP", no final read followed
    };
    End end = End::NotStarted;
    std::optional<CountReading> lastPoll;  // the last poll that was read and shown
    std::optional<CountReading> finalRead; // the final read, when it was answered
    bool stopAcknowledged = false;         // Stopped: the MCA answered the cycle's "CSP"
};

// The screen a count runs for: the window it counts in, what it shows, what it locks meanwhile
// and whether the worker asked it to stop. The control measurement of the service screen, each
// count of a kit measurement and the repeated measurement are targets of the same cycle.
class AcquisitionTarget {
public:
    virtual ~AcquisitionTarget() = default;

    // The nuclide window that every reading is counted in.
    virtual PlotMath::WindowChoice Window() const = 0;
    // "CST" was answered, whether the MCA accepted the start or not.
    virtual void StartAnswered() {}
    // The MCA counts: before the first poll.
    virtual void PollingStarts() {}
    // Every poll that was read, and the final read; ShownSpectrum holds its spectrum too.
    virtual void ShowReading(const CountReading& reading, bool finalRead) = 0;
    // Asked after every poll. True ends the count at once: the cycle sends "CSP" itself and no
    // final read follows.
    virtual bool StopRequested() { return false; }
    // After the last poll, before the final read.
    virtual void PollingEnded() {}
};

// The service panel as a target: the plot graf1 and the labels Label2(24), Label2(22); while it
// counts, the tool bar and the panel's command buttons are locked except "Stop" (LockCommands),
// which the worker stops the count with (its "CSP" ends the polling, the final read follows).
// The window is the nuclide chosen in Combo2 (SelectedNuclide). The repeated measurement
// derives from it to add the labels of its own screen.
class ServiceCountTarget : public AcquisitionTarget {
public:
    ServiceCountTarget(const AppState& state, AcquisitionView& view);

    PlotMath::WindowChoice Window() const override;
    void StartAnswered() override;
    void ShowReading(const CountReading& reading, bool finalRead) override;
    void PollingEnded() override;

protected:
    const AppState& state_;
    AcquisitionView& view_;
};

// RunAcquisition: one count on the MCA. Start it for CountTime ("CST"), poll its status and
// spectrum ("GS", "GXT0") every half second, count the nuclide window of every spectrum read and
// show it on the target, leave when the MCA has finished, a stop was sent or the target asks to
// stop, and read the final spectrum ("GXT1"). The loop runs inside the click that started it and
// lets events run, so the stop buttons stay usable. The demonstration build differs only in the
// instrument behind McaCommands.
class AcquisitionCycle {
public:
    static constexpr double PollPauseSeconds = 0.5;

    // control: the target of RunAcquisition() (the service screen's control measurement).
    AcquisitionCycle(Services& services, McaCommands& mca, AcquisitionTarget* control = nullptr);

    // The caller sets CountTime first. A count already running is left alone (a second one would
    // mix its commands into the first one's): AlreadyRunning, nothing sent.
    CountOutcome Count(AcquisitionTarget& target);

    // The instrument the counts talk to.
    const McaCommands& instrument() const { return mca_; }

    // Count for the target; false, doing nothing, when a count already runs.
    bool RunAcquisition(AcquisitionTarget& target);
    bool RunAcquisition(); // the control target

    // Label2(24) and Label2(22) of the service panel.
    static QString TimeLabel(float realTime, float liveTime);
    static QString CountsLabel(int32_t peakWindowCounts, int32_t totalCounts);

    // Buttons locked while a control count runs: the tool bar and the service panel's buttons,
    // except "Stop" (Command::ControlStop), which is the one unlocked.
    static void LockCommands(AcquisitionView& view, bool locked);

private:
    CountReading Show(AcquisitionTarget& target, const McaProtocol::SpectrumRead& read,
                      bool finalRead);

    Services& services_;
    McaCommands& mca_;
    AcquisitionTarget* control_;
};
