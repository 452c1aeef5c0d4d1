#include "spectrum/Calibration.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "instrument/McaLink.h"
#include "spectrum/AcquisitionCycle.h"
#include "spectrum/ServiceView.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Ended = QStringLiteral("Proces měření je ukončen !");
const QString NotDone = QStringLiteral("POZOR, kalibrace neproběhla !");
const QString Idle = QStringLiteral("0");

// Holds a flag for the life of the calibration, however it ends.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = before_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
    bool before_;
};

} // namespace

const QString Calibration::StartText =
    QStringLiteral("\r\n\r\nVlož kontrolní zářič Cs-137 na detektor\ra poté zmáčkni START.");

const QString Calibration::UnknownOutcomeText =
    CrLf + CrLf + QStringLiteral("POZOR, výsledek kalibrace není znám !") + CrLf + Ended;

QString Calibration::OutcomeText(const QString& calibResult) {
    if (calibResult == u"0")
        return CrLf + CrLf + QStringLiteral("Kalibrace proběhla úspěšně !") + CrLf + Ended;
    if (calibResult == u"1")
        return CrLf + CrLf + NotDone + CrLf + QStringLiteral("Nebyl nalezen pík !") + CrLf + Ended;
    if (calibResult == u"2")
        return CrLf + CrLf + NotDone + CrLf +
               QStringLiteral("výsledné zesílení je mimo povolené meze !") + CrLf + Ended;
    return UnknownOutcomeText;
}

Calibration::Calibration(Services& services, McaLink& link, ServiceView& view,
                         std::function<PlotMath::PlotFrame()> drawPlot)
    : services_(services), link_(link), view_(view), drawPlot_(std::move(drawPlot)) {}

void Calibration::LockForPolling(bool locked) {
    view_.SetCommandEnabled(Command::ControlStart, !locked);
    view_.SetCommandEnabled(Command::ControlStop, locked);
    // No other exchange may start from the panel while the calibration talks to the MCA.
    for (Command command : {Command::Calibration, Command::SpectrumExport, Command::InfoHw,
                            Command::RepeatedMeasurement})
        view_.SetCommandEnabled(command, !locked);
}

void Calibration::Calibrate() {
    AppState& state = services_.state;
    InstrumentState& inst = state.instrument;
    if (running_ || inst.CountRunning)
        return; // the MCA is busy with a count of this program

    const PromptSpec ask = PromptSpec::Question(QStringLiteral("Kalibrace MCA"), StartText,
                                                QStringLiteral("START"), QStringLiteral("Storno"));
    if (services_.dialogs.Prompt(ask) != 1) {
        view_.SetToolbarPanelEnabled(true);
        view_.SetCommandEnabled(Command::Calibration, true);
        return;
    }
    view_.SetToolbarPanelEnabled(false);
    FlagGuard running(running_);
    FlagGuard countRunning(inst.CountRunning); // no count may start meanwhile

    if (link_.SendMcaCommand(QStringLiteral("GSZ")) && inst.CalibStatus == Idle &&
        link_.SendMcaCommand(QStringLiteral("CSZ"))) {
        LockForPolling(true);
        inst.RxSpectrum.fill(0);
        inst.FinalSpectrum.fill(0);
        inst.PeakWindowCounts = 0;
        inst.McaState = 1;
        // Only an answered poll may end the loop: the idle status of the check above does not.
        inst.CalibStatus = QStringLiteral("?");
        do {
            services_.clock.letEventsRun();
            if (link_.SendMcaCommand(QStringLiteral("GSZ")))
                services_.clock.waitSeconds(PollPauseSeconds);
        } while (inst.McaState != 0 && inst.McaState != 2 && inst.CalibStatus != Idle);
        if (inst.McaState == 1)
            inst.McaState = 0; // the MCA's count is over; 1 only let "Stop" end the polling
        // "Stop" may have unlocked the panel: keep it locked until the outcome is shown.
        LockForPolling(true);
        view_.SetCommandEnabled(Command::ControlStop, false);

        QString text;
        const bool known = Finish(text);
        PromptSpec result = PromptSpec::Notice(QStringLiteral("Výsledek KALIBRACE"), text);
        if (known && inst.CalibResult == u"0" && !link_.SendMcaCommand(QStringLiteral("GN;HW")))
            services_.status.ShowStatusMessage(QStringLiteral("Chyba komunikace ! (GN;HV)"), 1);
        if (audit_) {
            const McaSettings& mca = state.mca;
            const size_t n = size_t(std::clamp<int>(mca.ActiveMca, 1, 2));
            QJsonObject details{
                {QStringLiteral("vysledek"), known ? inst.CalibResult : QStringLiteral("?")},
                {QStringLiteral("zisk"), double(mca.Gain[n])},
                {QStringLiteral("PeakCentre"), mca.PeakCentre}};
            audit_(AuditAction::Calibration, QStringLiteral("MCA ") + QString::number(n),
                   QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact)));
        }
        services_.dialogs.Prompt(result);
        LockForPolling(false);
        view_.SetCommandEnabled(Command::ControlStop, false);
    }
    view_.SetToolbarPanelEnabled(true);
}

bool Calibration::Finish(QString& text) {
    InstrumentState& inst = services_.state.instrument;
    const bool answered = link_.SendMcaCommand(QStringLiteral("GSZ"));
    if (answered) {
        inst.RxSpectrum.fill(0);
        inst.ShownSpectrum.assign(inst.RxSpectrum.begin(), inst.RxSpectrum.end());
        drawPlot_();
        if (link_.SendMcaCommand(QStringLiteral("GXT1"))) {
            inst.FinalSpectrum = inst.RxSpectrum;
            inst.ShownSpectrum.assign(inst.FinalSpectrum.begin(), inst.FinalSpectrum.end());
            inst.PeakWindowCounts = drawPlot_().PeakWindowCounts;
            view_.ShowCountLabels(
                AcquisitionCycle::TimeLabel(inst.RealTime, inst.LiveTime),
                AcquisitionCycle::CountsLabel(inst.PeakWindowCounts, inst.TotalCounts));
        } else {
            services_.status.ShowStatusMessage(QStringLiteral("Chyba při čtení spektra !"), 1);
        }
    }
    services_.dialogs.DismissPrompt(); // the "Informace" window
    // The outcome counts only when the MCA reports that it has stopped calibrating.
    const bool known =
        answered && inst.CalibStatus == Idle &&
        (inst.CalibResult == u"0" || inst.CalibResult == u"1" || inst.CalibResult == u"2");
    text = known ? OutcomeText(inst.CalibResult) : UnknownOutcomeText;
    return known;
}
