#include "spectrum/AcquisitionCycle.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "instrument/McaLink.h"

#include <algorithm>

namespace {

const QString SpectrumReadFailed = QStringLiteral("Chyba při čtení spektra !");

// Holds CountRunning for the life of one count, however it ends.
class CountGuard {
public:
    explicit CountGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~CountGuard() { flag_ = false; }
    CountGuard(const CountGuard&) = delete;
    CountGuard& operator=(const CountGuard&) = delete;

private:
    bool& flag_;
};

} // namespace

AcquisitionCycle::AcquisitionCycle(Services& services, McaLink& link, AcquisitionView& view)
    : services_(services), link_(link), view_(view) {}

QString AcquisitionCycle::TimeLabel(float realTime, float liveTime) {
    return QStringLiteral("Čas : ") + NumberText::PlainDecimal(realTime) + QStringLiteral(" / ") +
           NumberText::PlainDecimal(liveTime);
}

QString AcquisitionCycle::CountsLabel(int32_t peakWindowCounts, int32_t totalCounts) {
    return QStringLiteral("N[Imp] = ") + QString::number(peakWindowCounts) + QStringLiteral(" / ") +
           QString::number(totalCounts);
}

void AcquisitionCycle::LockCommands(AcquisitionView& view, bool locked) {
    // Indices 0, 2 and 10 to 19 of lvButtons_H1.
    for (Command command :
         {Command::Exit, Command::ServiceMca, Command::Help, Command::KitMeasurement,
          Command::ControlStart, Command::Calibration, Command::ControlStop,
          Command::SpectrumExport, Command::InfoHw, Command::Login, Command::Results})
        view.SetCommandEnabled(command, !locked);
    view.SetCommandEnabled(Command::ControlStop, locked);
}

void AcquisitionCycle::ClearSpectra() {
    auto& inst = services_.state.instrument;
    inst.RxSpectrum.fill(0);
    inst.FinalSpectrum.fill(0);
    inst.PeakWindowCounts = 0;
}

void AcquisitionCycle::ShowSpectrum(AcquisitionTarget& target) {
    auto& inst = services_.state.instrument;
    view_.DrawServicePlot();
    view_.ShowCountLabels(TimeLabel(inst.RealTime, inst.LiveTime),
                          CountsLabel(inst.PeakWindowCounts, inst.TotalCounts));
    target.ShowCountLabels(inst);
}

bool AcquisitionCycle::RunAcquisition() {
    AcquisitionTarget service;
    return RunAcquisition(service);
}

bool AcquisitionCycle::RunAcquisition(AcquisitionTarget& target) {
    auto& inst = services_.state.instrument;
    if (inst.CountRunning)
        return false;
    CountGuard guard(inst.CountRunning);
    const bool demo = services_.state.shell.DemoMode == 1;

    if (!link_.SendMcaCommand(QStringLiteral("CST")))
        return true; // no count; McaState stays as the command left it
    LockCommands(view_, true);
    ClearSpectra();
    if (inst.McaState != 1)
        return true; // refused or busy: "Stop" unlocks the buttons

    if (demo) {
        inst.RealTime = 0;
        inst.LiveTime = 0;
    }
    bool simulationFailed = false;
    for (;;) {
        services_.clock.letEventsRun();
        if (link_.SendMcaCommand(QStringLiteral("GS")) &&
            link_.SendMcaCommand(QStringLiteral("GXT0"))) {
            if (demo && !link_.SimulateSpectrum()) {
                // Without test.spk the demonstration has no spectrum: end as a failed read.
                simulationFailed = true;
                inst.McaState = 0;
                break;
            }
            inst.ShownSpectrum.assign(inst.RxSpectrum.begin(), inst.RxSpectrum.end());
            ShowSpectrum(target);
        }
        if (demo) {
            inst.RealTime += 0.5f;
            inst.LiveTime += 0.5f;
            if (inst.RealTime >= float(services_.state.mca.CountTime))
                inst.McaState = 0;
        }
        services_.clock.waitSeconds(PollPauseSeconds);
        if (inst.McaState == 0 || inst.McaState == 2)
            break;
    }

    LockCommands(view_, false);
    if (!simulationFailed && link_.SendMcaCommand(QStringLiteral("GXT1"))) {
        inst.FinalSpectrum = inst.RxSpectrum;
        inst.ShownSpectrum.assign(inst.FinalSpectrum.begin(), inst.FinalSpectrum.end());
        ShowSpectrum(target);
    } else {
        services_.dialogs.MessageBox(MessageIcon::Error, SpectrumReadFailed);
    }
    return true;
}
