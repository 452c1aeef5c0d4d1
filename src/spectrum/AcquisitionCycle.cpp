/*
 * Runs one spectrum count on the MCA. It starts with CST, then polls with GS and GXT0 every
 * PollPauseSeconds and hands each reading to an AcquisitionTarget. The loop ends when McaState
 * becomes 0 or 2 or the target asks to stop. A stop is answered with CSP, and any other end with a
 * final GXT1 read. The shared instrument state holds the flag that refuses a second count while
 * one runs. ServiceCountTarget is the target for the service screen: it locks the commands during
 * polling and draws each reading there.
 */
#include "spectrum/AcquisitionCycle.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "instrument/McaCommands.h"

namespace {

// Shown only when the final GXT1 read fails.
const QString SpectrumReadFailed = QStringLiteral("Chyba při čtení spektra !");

// Holds CountRunning for the life of one count, however it ends.
class CountGuard {
public:
    // Sets the flag on construction and clears it in the destructor, so every return path of Count
    // clears CountRunning.
    explicit CountGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~CountGuard() { flag_ = false; }
    CountGuard(const CountGuard&) = delete;
    CountGuard& operator=(const CountGuard&) = delete;

private:
    bool& flag_;
};

} // namespace

ServiceCountTarget::ServiceCountTarget(const AppState& state, AcquisitionView& view)
    : state_(state), view_(view) {}

PlotMath::WindowChoice ServiceCountTarget::Window() const {
    // The peak window comes from the plot's selected nuclide and the service calibration.
    return {state_.plot.SelectedNuclide, PlotMath::ServiceCalibrationKev};
}

// The lock taken when the start is answered is released in PollingEnded.
void ServiceCountTarget::StartAnswered() {
    AcquisitionCycle::LockCommands(view_, true);
}

// The final-read flag is ignored: the service screen shows polls and the final read the same way.
void ServiceCountTarget::ShowReading(const CountReading& reading, bool) {
    view_.DrawServicePlot(reading.frame);
    view_.ShowCountLabels(
        AcquisitionCycle::TimeLabel(reading.RealTime, reading.LiveTime),
        AcquisitionCycle::CountsLabel(reading.PeakWindowCounts(), reading.TotalCounts));
}

void ServiceCountTarget::PollingEnded() {
    AcquisitionCycle::LockCommands(view_, false);
}

AcquisitionCycle::AcquisitionCycle(Services& services, McaCommands& mca, AcquisitionTarget* control)
    : services_(services), mca_(mca), control_(control) {}

// Gives "Čas : " followed by the real and the live time, each in PlainDecimal form, separated by "
// / ".
QString AcquisitionCycle::TimeLabel(float realTime, float liveTime) {
    return QStringLiteral("Čas : ") + NumberText::PlainDecimal(realTime) + QStringLiteral(" / ") +
           NumberText::PlainDecimal(liveTime);
}

// For example 350 and 12000 give "N[Imp] = 350 / 12000".
QString AcquisitionCycle::CountsLabel(int32_t peakWindowCounts, int32_t totalCounts) {
    return QStringLiteral("N[Imp] = ") + QString::number(peakWindowCounts) + QStringLiteral(" / ") +
           QString::number(totalCounts);
}

// Eleven commands are switched to the opposite of locked.
void AcquisitionCycle::LockCommands(AcquisitionView& view, bool locked) {
    // Indices 0, 2 and 10 to 19 of lvButtons_H1.
    for (Command command :
         {Command::Exit, Command::ServiceMca, Command::Help, Command::KitMeasurement,
          Command::ControlStart, Command::Calibration, Command::ControlStop,
          Command::SpectrumExport, Command::InfoHw, Command::Login, Command::Results})
        view.SetCommandEnabled(command, !locked);
    // ControlStop is also in the list above, so this line must come last. While locked only Stop
    // stays usable; when unlocked Stop is the one disabled.
    view.SetCommandEnabled(Command::ControlStop, locked);
}

CountReading AcquisitionCycle::Show(AcquisitionTarget& target,
                                    const McaProtocol::SpectrumRead& read, bool finalRead) {
    auto& state = services_.state;
    auto& inst = state.instrument;
    // The shown spectrum is stored in the state before the frame is computed from it, so the frame
    // and the stored spectrum match.
    inst.ShownSpectrum.assign(read.RxSpectrum.begin(), read.RxSpectrum.end());
    CountReading reading;
    reading.frame = PlotMath::FrameFor(inst.ShownSpectrum, state, target.Window());
    reading.TotalCounts = read.TotalCounts;
    reading.RealTime = read.RealTime;
    reading.LiveTime = read.LiveTime;
    reading.spectrum = inst.ShownSpectrum;
    target.ShowReading(reading, finalRead);
    return reading;
}

bool AcquisitionCycle::RunAcquisition(AcquisitionTarget& target) {
    // Only an AlreadyRunning outcome gives false; refused, failed, stopped and completed counts
    // all give true.
    return Count(target).end != CountOutcome::End::AlreadyRunning;
}

bool AcquisitionCycle::RunAcquisition() {
    // Without a control target there is no count and the result is false.
    return control_ && RunAcquisition(*control_);
}

CountOutcome AcquisitionCycle::Count(AcquisitionTarget& target) {
    using End = CountOutcome::End;
    auto& inst = services_.state.instrument;
    CountOutcome outcome;
    // letEventsRun inside the loop can start another count; this check turns that into
    // AlreadyRunning and leaves the running count untouched.
    if (inst.CountRunning) {
        outcome.end = End::AlreadyRunning;
        return outcome;
    }
    CountGuard guard(inst.CountRunning);

    // A failed CST returns the outcome as default-constructed.
    if (!mca_.SendMcaCommand(QStringLiteral("CST")))
        return outcome; // no count; McaState stays as the command left it
    target.StartAnswered();
    // Any McaState other than 1 after CST ends as Refused.
    if (inst.McaState != 1) {
        outcome.end = End::Refused; // the MCA's reply has been shown
        return outcome;
    }
    inst.CountStarted = services_.clock.now();

    // The spectrum of this count as read so far: a reply that holds none leaves it as it was.
    McaProtocol::SpectrumRead read;
    target.PollingStarts();
    bool stopRequested = false;
    do {
        // Events run before each poll, so a stop pressed during the pause is seen in this pass.
        services_.clock.letEventsRun();
        // GXT0 is sent only after GS succeeds. Each successful GXT0 is shown, even with no
        // spectrum, which re-shows the last one read.
        if (mca_.SendMcaCommand(QStringLiteral("GS"))) {
            if (McaReply poll = mca_.SendMcaCommand(QStringLiteral("GXT0"))) {
                if (poll.spectrum)
                    read = *poll.spectrum;
                outcome.lastPoll = Show(target, read, false);
            }
        }
        // Checked after the reading is shown and before the pause, so a stop is acted on without
        // waiting out another pause.
        if (target.StopRequested()) {
            inst.McaState = 2;
            stopRequested = true;
            break;
        }
        services_.clock.waitSeconds(PollPauseSeconds);
    } while (inst.McaState != 0 && inst.McaState != 2);
    // Runs on both exits, so the target's unlock comes before CSP or the final read.
    target.PollingEnded();

    if (stopRequested) {
        outcome.end = End::Stopped;
        // No final read after a stop; stopAcknowledged records whether CSP got a reply.
        outcome.stopAcknowledged = bool(mca_.SendMcaCommand(QStringLiteral("CSP")));
        return outcome;
    }
    outcome.end = End::Completed;
    // A failed final read still counts as Completed: the error box is shown and finalRead is left
    // default.
    if (McaReply final = mca_.SendMcaCommand(QStringLiteral("GXT1"))) {
        if (final.spectrum)
            read = *final.spectrum;
        outcome.finalRead = Show(target, read, true);
    } else {
        services_.dialogs.MessageBox(MessageIcon::Error, SpectrumReadFailed);
    }
    return outcome;
}
