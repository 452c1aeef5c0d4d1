/*
 * Runs the service screen's MCA calibration inside one click: once the worker confirms the prompt,
 * it sends "CSZ", then polls "GSZ" while letting events run until the MCA reports Idle or McaState
 * leaves 1. It then reads the final spectrum with "GXT1", redraws the plot and labels, and shows
 * the outcome. PollStatus keeps the MCA's last reported CalibrationStatus in status_, and both the
 * polling loop and Finish read it. Two FlagGuards hold running_ and the shared CountRunning flag
 * for the whole run. On success, "GN;HW" reads the settings back, and the audit hook, when set,
 * records the result, gain and peak centre.
 */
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
    // The prior value is saved and put back, not cleared, so a flag that was already true stays
    // true after the guard ends. Copying is deleted so that only one destructor ever restores it.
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

// Any code other than "0", "1" or "2" falls through to UnknownOutcomeText; "1" and "2" share the
// NotDone heading and differ only in the reason line.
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

// Start and Stop always get opposite states, so while locked the panel's only usable command is
// "Stop".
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
    // running_ stays true until the result prompt is closed, so a second click that reaches here
    // from the polling loop's event processing returns at once.
    if (running_ || inst.CountRunning)
        return; // the MCA is busy with a count of this program

    const PromptRequest ask =
        PromptRequest::Question(QStringLiteral("Kalibrace MCA"), StartText, QStringLiteral("START"),
                                QStringLiteral("Storno"));
    // Any answer other than 1 leaves everything untouched apart from re-enabling the toolbar panel
    // and the Calibration button.
    if (services_.dialogs.Prompt(ask) != 1) {
        view_.SetToolbarPanelEnabled(true);
        view_.SetCommandEnabled(Command::Calibration, true);
        return;
    }
    view_.SetToolbarPanelEnabled(false);
    // The guards come after the prompt, so cancelling never sets the flags. On return they are
    // restored in reverse order.
    FlagGuard running(running_);
    FlagGuard countRunning(inst.CountRunning); // no count may start meanwhile

    // The checks run left to right. "CSZ" is sent only after an answered poll reported Idle, and
    // nothing is locked if any step fails.
    if (PollStatus() && status_.status == Idle && link_.SendMcaCommand(QStringLiteral("CSZ"))) {
        LockForPolling(true);
        inst.McaState = 1;
        // Only an answered poll may end the loop: the idle status of the check above does not.
        status_.status = QStringLiteral("?");
        // Events run before each poll, so a "Stop" click is handled between polls. The pause
        // follows only an answered poll, so an unanswered one is retried at once.
        do {
            services_.clock.letEventsRun();
            if (PollStatus())
                services_.clock.waitSeconds(PollPauseSeconds);
        } while (inst.McaState != 0 && inst.McaState != 2 && status_.status != Idle);
        if (inst.McaState == 1)
            inst.McaState = 0; // the MCA's count is over; 1 only let "Stop" end the polling
        // "Stop" may have unlocked the panel: keep it locked until the outcome is shown.
        LockForPolling(true);
        view_.SetCommandEnabled(Command::ControlStop, false);

        QString text;
        const bool known = Finish(text);
        PromptRequest result = PromptRequest::Notice(QStringLiteral("Výsledek KALIBRACE"), text);
        // The read-back happens only for a known result of "0"; an unknown outcome or a failed
        // calibration leaves the settings unread.
        if (known && status_.result == u"0" && !link_.SendMcaCommand(QStringLiteral("GN;HW")))
            services_.status.ShowStatusMessage(QStringLiteral("Chyba komunikace ! (GN;HV)"), 1);
        if (audit_) {
            const McaSettings& mca = state.mca;
            // Example: ActiveMca 0 gives n = 1, so Gain is read only at index 1 or 2.
            const size_t n = size_t(std::clamp<int>(mca.ActiveMca, 1, 2));
            QJsonObject details{
                {QStringLiteral("vysledek"), known ? status_.result : QStringLiteral("?")},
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

// An answered reply that carries no status keeps the previous status_; the return value says only
// whether the MCA answered.
bool Calibration::PollStatus() {
    const McaReply reply = link_.SendMcaCommand(QStringLiteral("GSZ"));
    if (reply.calibrationStatus)
        status_ = *reply.calibrationStatus;
    return reply.answered;
}

bool Calibration::Finish(QString& text) {
    InstrumentState& inst = services_.state.instrument;
    const bool answered = PollStatus();
    if (answered) {
        McaProtocol::SpectrumRead read; // empty until the final spectrum comes
        // ShownSpectrum is emptied and drawn before "GXT1", so a failed read leaves an empty plot.
        inst.ShownSpectrum.assign(read.RxSpectrum.begin(), read.RxSpectrum.end());
        drawPlot_();
        if (const McaReply final = link_.SendMcaCommand(QStringLiteral("GXT1"))) {
            if (final.spectrum)
                read = *final.spectrum;
            inst.ShownSpectrum.assign(read.RxSpectrum.begin(), read.RxSpectrum.end());
            const PlotMath::PlotFrame frame = drawPlot_();
            view_.ShowCountLabels(
                AcquisitionCycle::TimeLabel(read.RealTime, read.LiveTime),
                AcquisitionCycle::CountsLabel(frame.PeakWindowCounts, read.TotalCounts));
        } else {
            services_.status.ShowStatusMessage(QStringLiteral("Chyba při čtení spektra !"), 1);
        }
    }
    services_.dialogs.DismissPrompt(); // the "Informace" window
    // The outcome counts only when the MCA reports that it has stopped calibrating.
    const bool known = answered && status_.status == Idle &&
                       (status_.result == u"0" || status_.result == u"1" || status_.result == u"2");
    text = known ? OutcomeText(status_.result) : UnknownOutcomeText;
    return known;
}
