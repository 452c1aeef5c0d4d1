/*
 * Runs the detector checks behind the service screen's buttons. The two counting checks first pass
 * the busy and rights gates and load the QC settings. A CheckGuard then marks them running and
 * locks the screen until the function returns. Each count goes through AcquisitionCycle with a
 * CheckCountTarget, which draws readings in the check's own energy window and keeps a modeless
 * STOP prompt up to date. Count turns the cycle's outcome into a CheckCount or tells the worker
 * why there is none. DailyCheck judges the counts, Store writes them with their audit trail entry,
 * and QcView shows the result, while SetReference, ShowTrend and PrintMonthlyReport only read
 * stored checks through CheckStore.
 */
#include "qc/DetectorChecks.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "instrument/McaCommands.h"
#include "printing/PdfPagePainter.h"
#include "printing/ReportDelivery.h"
#include "qc/QcReport.h"
#include "qc/QcTrend.h"
#include "qc/QcView.h"
#include "records/AuditTrail.h"
#include "records/Database.h"
#include "spectrum/AcquisitionCycle.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString ReferenceTitle = QStringLiteral("Nastavit referenci");

// Everything a check changes for its counts, as it was before: the counting time, what the
// instrument takes to lie on the detector, the locks of the screen.
class CheckGuard {
public:
    // Takes the counting time before any count changes it, so the destructor can put it back. It
    // sets running_ at once, so a second press of a check button returns at its gate while this
    // check waits on prompts.
    CheckGuard(Services& services, McaCommands& mca, QcView& view, bool& running)
        : services_(services), mca_(mca), view_(view), running_(running),
          countTime_(services.state.mca.CountTime) {
        running_ = true;
        view_.SetLocked(true);
    }
    // Runs on every return from a check, including the early ones after Storno or a failed count.
    // Whichever step ended the check, the counting time, the Sample source setting, the unlocked
    // screen and the cleared flag are all restored.
    ~CheckGuard() {
        services_.state.mca.CountTime = countTime_;
        mca_.SetOnDetector(McaCommands::OnDetector::Sample);
        view_.SetLocked(false);
        running_ = false;
    }
    // A copy would restore the state a second time and unlock the screen while the first guard
    // still holds it.
    CheckGuard(const CheckGuard&) = delete;
    CheckGuard& operator=(const CheckGuard&) = delete;

private:
    Services& services_;
    McaCommands& mca_;
    QcView& view_;
    bool& running_;
    // The counting time as it was when the guard was made.
    int32_t countTime_;
};

} // namespace

const QString DetectorChecks::DailyTitle = QStringLiteral("Denní kontrola detektoru");
const QString DetectorChecks::ChiSquareTitle = QStringLiteral("Test chí-kvadrát");

// One count of a check as a target of the acquisition cycle: the service plot with the check's
// Cs-137 window and the panel's labels, and the counting window with its "STOP".
class DetectorChecks::CheckCountTarget final : public AcquisitionTarget {
public:
    CheckCountTarget(DetectorChecks& checks, const QString& title, const QString& what,
                     const QcSettings& settings)
        : checks_(checks), title_(title), what_(what), settings_(settings) {}

    // Gives the service plot's selected nuclide with the service calibration; the check's own keV
    // window is applied in ShowReading, not here.
    PlotMath::WindowChoice Window() const override {
        return {checks_.services_.state.plot.SelectedNuclide, PlotMath::ServiceCalibrationKev};
    }
    // Opens the prompt with zero times as soon as polling starts, which also lets StopRequested
    // begin reporting the worker's STOP.
    void PollingStarts() override { ShowProgress(0, 0); }
    void ShowReading(const CountReading& reading, bool finalRead) override {
        // The check's own window, whatever nuclide the service screen shows.
        const PlotMath::PlotFrame frame = PlotMath::ComputeFrame(
            reading.spectrum, true, float(settings_.windowLowKev), float(settings_.windowHighKev),
            checks_.services_.state.mca.PeakCentre, PlotMath::ServiceCalibrationKev);
        checks_.view_.ShowReading(
            frame, AcquisitionCycle::TimeLabel(reading.RealTime, reading.LiveTime),
            AcquisitionCycle::CountsLabel(frame.PeakWindowCounts, reading.TotalCounts));
        // The final reading, and any reading after STOP, leave the prompt as it stands, so it is
        // not reopened once the count has ended.
        if (!finalRead && !StopRequested())
            ShowProgress(reading.RealTime, reading.LiveTime);
    }
    // Before the first prompt there is no STOP button to press, so the dialogs' stop flag is not
    // consulted until then.
    bool StopRequested() override { return shown_ && checks_.services_.dialogs.StopRequested(); }

    // Lets Count dismiss the prompt only when one was opened.
    bool shown() const { return shown_; }

private:
    // Opens the modeless notice again with the latest real and live times; shown_ becomes true
    // after the first call.
    void ShowProgress(float realTime, float liveTime) {
        checks_.services_.dialogs.PromptModeless(PromptRequest::Notice(
            title_,
            CrLf + what_ + CrLf + CrLf + QStringLiteral("Čas (Real) = ") +
                NumberText::PlainDecimal(realTime) + CrLf + QStringLiteral("Čas (Livel) = ") +
                NumberText::PlainDecimal(liveTime),
            QStringLiteral("STOP")));
        shown_ = true;
    }

    DetectorChecks& checks_;
    QString title_;
    QString what_;
    const QcSettings& settings_;
    bool shown_ = false;
};

DetectorChecks::DetectorChecks(Services& services, McaCommands& mca, Database& data2, QcView& view,
                               RightsGate mayUse)
    : services_(services), mca_(mca), data2_(data2), view_(view), mayUse_(std::move(mayUse)) {}

DetectorChecks::~DetectorChecks() = default;

// An empty gate and a refused position both end in the no-rights dialog and false.
bool DetectorChecks::Allowed(int position) {
    if (mayUse_ && mayUse_(position))
        return true;
    services_.dialogs.NoRights();
    return false;
}

void DetectorChecks::Notice(const QString& title, const QString& text) {
    services_.dialogs.Prompt(PromptRequest::Notice(title, text));
}

// True only for answer 1, the START button; Storno or any other answer gives false and the check
// ends.
bool DetectorChecks::AskToPlace(const QString& title, const QString& line) {
    return services_.dialogs.Prompt(PromptRequest::Question(
               title, CrLf + CrLf + line + CrLf + QStringLiteral("a poté zmáčkni START."),
               QStringLiteral("START"), QStringLiteral("Storno"))) == 1;
}

std::optional<CheckCount> DetectorChecks::Count(CheckCount::Kind kind, int number, int seconds,
                                                const QString& title, const QString& what,
                                                const QcSettings& settings) {
    using End = CountOutcome::End;
    // Set before the cycle starts, so the cycle counts for the given seconds; the calling check's
    // guard restores the earlier value afterwards.
    services_.state.mca.CountTime = seconds;
    CheckCountTarget target(*this, title, what, settings);
    AcquisitionCycle cycle(services_, mca_);
    // Returns once the cycle has ended; meanwhile the target draws each reading and answers the
    // cycle's STOP queries.
    const CountOutcome outcome = cycle.Count(target);
    // Closes the progress prompt before any notice below, and only if ShowProgress opened one.
    if (target.shown())
        services_.dialogs.DismissPrompt();
    switch (outcome.end) {
    case End::AlreadyRunning:
        Notice(title,
               CrLf + CrLf + QStringLiteral("Probíhá jiné měření, kontrolu nelze provést !"));
        return std::nullopt;
    case End::NotStarted:
        // A cycle that never started is also put on the status bar, besides the notice.
        services_.status.ShowStatusMessage(
            QStringLiteral("POZOR, chyba při komunikaci s MCA ! (CST)"), 2);
        Notice(title, CrLf + CrLf + QStringLiteral("MCA neodpovídá, kontrola je ukončena !"));
        return std::nullopt;
    case End::Refused:
        Notice(title, CrLf + CrLf + QStringLiteral("MCA měření odmítlo, kontrola je ukončena !"));
        return std::nullopt;
    case End::Stopped:
        Notice(title, CrLf + CrLf + QStringLiteral("Měření bylo zastaveno příkazem STOP !") + CrLf +
                          QStringLiteral("Kontrola nebyla dokončena ani uložena."));
        return std::nullopt;
    case End::Completed:
        break;
    }
    // A count without its final spectrum (the cycle said so) cannot be judged.
    if (!outcome.finalRead)
        return std::nullopt;
    const CountReading& read = *outcome.finalRead;
    // The final spectrum is judged in the window built from the settings around the peak centre as
    // it stands when the count ends.
    return DailyCheck::Count(kind, number, read.spectrum, read.RealTime, read.LiveTime,
                             DailyCheck::Window(settings, services_.state.mca.PeakCentre));
}

std::optional<int64_t> DetectorChecks::Store(const DailyCheck::Outcome& outcome,
                                             const std::vector<CheckCount>& counts) {
    // The check, its counts and its trail entry together, or the worker decides: a check is a
    // record for inspectors and is never dropped without a word.
    AuditTrail trail(data2_, services_);
    CheckStore store(data2_, &trail);
    // Tries again until the store gives an id or the worker picks anything but the retry button.
    // Each failure shows the first 60 characters of the error and the check's overall result, on a
    // red-tinted background.
    for (;;) {
        QString error;
        if (const std::optional<int64_t> id = store.Store(outcome.row, counts, &error))
            return id;
        PromptRequest retry = PromptRequest::Question(
            QStringLiteral("Chyba při ukládání kontroly"),
            QStringLiteral("Kontrolu se nepodařilo uložit do databáze !") + CrLf + error.left(60) +
                CrLf + DailyCheck::OverallText(outcome.row),
            QStringLiteral("Uložit znovu"), QStringLiteral("Neukládat"));
        retry.background = QColor(0xFF, 0xC0, 0xC0);
        if (services_.dialogs.Prompt(retry) != 1)
            return std::nullopt;
    }
}

void DetectorChecks::RunDailyCheck() {
    // Refuses to start while a check or another count is running, or when the user lacks the
    // calibration right; missing QC settings also end it before the screen is locked.
    if (running_ || services_.state.instrument.CountRunning || !Allowed(CalibrationRight))
        return;
    const std::optional<QcSettings> loaded = LoadQcSettings(services_);
    if (!loaded)
        return;
    const QcSettings& settings = *loaded;
    // From here every return restores the counting time, the source setting and the screen.
    CheckGuard guard(services_, mca_, view_, running_);
    // Read once before counting and passed to Evaluate with both counts.
    const int peakCentre = services_.state.mca.PeakCentre;

    if (!AskToPlace(DailyTitle, QStringLiteral("Odstraň kontrolní zářič z detektoru (pozadí)")))
        return;
    // What lies on the detector is set to Nothing for the background and to CheckSource for the
    // source count; the guard sets Sample at the end.
    mca_.SetOnDetector(McaCommands::OnDetector::Nothing);
    const std::optional<CheckCount> background =
        Count(CheckCount::Kind::Background, 1, settings.backgroundSeconds, DailyTitle,
              QStringLiteral("Probíhá měření pozadí."), settings);
    // A missing background ends the check with nothing evaluated or stored.
    if (!background)
        return;

    if (!AskToPlace(DailyTitle, QStringLiteral("Vlož kontrolní zářič Cs-137 na detektor")))
        return;
    mca_.SetOnDetector(McaCommands::OnDetector::CheckSource);
    const std::optional<CheckCount> source =
        Count(CheckCount::Kind::Source, 1, settings.sourceSeconds, DailyTitle,
              QStringLiteral("Probíhá měření zářiče Cs-137."), settings);
    if (!source)
        return;

    DailyCheck::Outcome outcome =
        DailyCheck::Evaluate(*background, *source, peakCentre, settings, services_.clock.now(),
                             services_.state.shell.CurrentUserName);
    // The stored id goes into the row shown. When the worker gave up storing, the row is still
    // shown, with that problem added to its list.
    if (const std::optional<int64_t> id = Store(outcome, {*background, *source}))
        outcome.row.id = *id;
    else
        outcome.problems << QStringLiteral("Kontrola nebyla uložena.");
    view_.ShowOutcome(outcome.row, outcome.problems);
}

void DetectorChecks::RunChiSquareTest() {
    // Same gates and guard as the daily check; the source is placed once and stays on the detector
    // for every count.
    if (running_ || services_.state.instrument.CountRunning || !Allowed(CalibrationRight))
        return;
    const std::optional<QcSettings> loaded = LoadQcSettings(services_);
    if (!loaded)
        return;
    const QcSettings& settings = *loaded;
    CheckGuard guard(services_, mca_, view_, running_);

    if (!AskToPlace(ChiSquareTitle, QStringLiteral("Vlož kontrolní zářič Cs-137 na detektor")))
        return;
    mca_.SetOnDetector(McaCommands::OnDetector::CheckSource);
    std::vector<CheckCount> counts;
    // Counts 1 to chiSquareCounts in order, each labelled "n of N". With chiSquareCounts of 0 or
    // less no count runs, and EvaluateChiSquare gets an empty list.
    for (int n = 1; n <= settings.chiSquareCounts; ++n) {
        const std::optional<CheckCount> count =
            Count(CheckCount::Kind::Repeat, n, settings.chiSquareSeconds, ChiSquareTitle,
                  QStringLiteral("Probíhá měření č. %1 z %2.").arg(n).arg(settings.chiSquareCounts),
                  settings);
        // A test of fewer counts than set judges nothing: it is neither shown nor kept.
        if (!count)
            return;
        counts.push_back(*count);
    }
    DailyCheck::Outcome outcome = DailyCheck::EvaluateChiSquare(
        counts, settings, services_.clock.now(), services_.state.shell.CurrentUserName);
    if (const std::optional<int64_t> id = Store(outcome, counts))
        outcome.row.id = *id;
    else
        outcome.problems << QStringLiteral("Test nebyl uložen.");
    view_.ShowOutcome(outcome.row, outcome.problems);
}

void DetectorChecks::SetReference() {
    // It starts no count, so only the checks' own running flag is tested, not the instrument's
    // count.
    if (running_ || !Allowed(ServiceRight))
        return;
    const std::optional<QcSettings> settings = LoadQcSettings(services_);
    if (!settings)
        return;
    // Only today's daily check can give the reference; a read error is shown in the notice in
    // place of the no-check text.
    const CheckStore::Today today = CheckStore(data2_).TodaysCheck(services_.clock.now());
    if (!today.check) {
        Notice(ReferenceTitle,
               CrLf +
                   (today.error.isEmpty()
                        ? QStringLiteral("Dnes nebyla provedena denní kontrola.")
                        : QStringLiteral("Záznamy kontrol nelze přečíst (%1).").arg(today.error)) +
                   CrLf +
                   QStringLiteral("Referenci nastavte z denní kontroly provedené po "
                                  "kalibraci."));
        return;
    }
    QString why;
    // The first call, with an empty source, only learns whether today's check can give a reference
    // before the worker is asked for a label; why then holds the reason shown.
    if (!DailyCheck::ReferenceFrom(*today.check, QString(), &why)) {
        Notice(ReferenceTitle, CrLf + why);
        return;
    }
    // The field starts with the current reference's source, or with Cs-137 when there is no
    // reference or its source is empty.
    const QString proposed = settings->reference && !settings->reference->source.isEmpty()
                                 ? settings->reference->source
                                 : QStringLiteral("Cs-137");
    const std::optional<QString> source = services_.dialogs.AskText(
        ReferenceTitle, QStringLiteral("Označení kontrolního zářiče (typ a výrobní číslo) :"),
        proposed);
    if (!source)
        return;
    // Computed again with the label entered; a refusal here ends without a notice.
    const std::optional<QcReference> reference =
        DailyCheck::ReferenceFrom(*today.check, *source, &why);
    if (!reference)
        return;
    // The confirmation shows the rate to two decimals, the check's date and time, and "?" for an
    // empty label.
    if (!services_.dialogs.AskYesNo(
            ReferenceTitle,
            QStringLiteral("Referenční čistá četnost %1 s-1 z denní kontroly %2,\r\nzářič %3.\r\n"
                           "Nastavit ji jako referenci ?")
                .arg(NumberText::Format(reference->rate, QStringLiteral("#0.00")),
                     reference->date.toString(QStringLiteral("d.M.yyyy H:mm")),
                     reference->source.isEmpty() ? QStringLiteral("?") : reference->source)))
        return;
    // The settings are saved before the trail entry is written. A failed trail write does not undo
    // them and is only put on the status bar.
    if (!SaveQcReference(services_, *reference))
        return;
    AuditTrail trail(data2_, services_);
    QString error;
    if (!CheckStore(data2_, &trail).RecordReference(*reference, &error))
        services_.status.ShowStatusMessage(
            QStringLiteral("Záznam do auditní stopy se nepodařil: ") + error, 2);
    Notice(ReferenceTitle, CrLf + QStringLiteral("Reference je nastavena.") + CrLf +
                               QStringLiteral("Četnost dnešní kontroly byla posouzena bez ní:") +
                               CrLf + QStringLiteral("proveďte denní kontrolu znovu."));
}

void DetectorChecks::ShowTrend() {
    // Needs no rights and has no running gate, since it only reads the last QcTrend::Days days up
    // to now.
    const std::optional<QcSettings> settings = LoadQcSettings(services_);
    if (!settings)
        return;
    const QDateTime now = services_.clock.now();
    QString error;
    const auto rows = CheckStore(data2_).Recent(now, QcTrend::Days, &error);
    if (!rows) {
        services_.dialogs.MessageBox(MessageIcon::Error,
                                     QStringLiteral("Záznamy kontrol nelze přečíst: ") + error);
        return;
    }
    view_.ShowTrend(QcTrend::Build(*rows, *settings, now));
}

void DetectorChecks::PrintMonthlyReport(int year, int month) {
    // Blocked only while a check runs; no rights gate, and the instrument's own count does not
    // block it.
    if (running_)
        return;
    const std::optional<QcSettings> settings = LoadQcSettings(services_);
    if (!settings)
        return;
    QString error;
    const auto rows = CheckStore(data2_).Month(year, month, &error);
    if (!rows) {
        services_.dialogs.MessageBox(MessageIcon::Error,
                                     QStringLiteral("Záznamy kontrol nelze přečíst: ") + error);
        return;
    }
    const ShellState& shell = services_.state.shell;
    QcReport::Content content;
    content.year = year;
    content.month = month;
    content.checks = *rows;
    content.settings = *settings;
    content.program = shell.Program;
    content.user = shell.CurrentUserName;
    content.printed = services_.clock.now();
    PdfPagePainter painter({QcReport::Title(year, month), shell.CurrentUserName});
    QcReport::PrintMonthlyReport(services_, painter, content);
    // When the painter produced no document, nothing is delivered and no folder or printer is
    // used.
    if (painter.documents().empty())
        return;

    ReportDelivery::Options options;
    options.folder = services_.path(QStringLiteral("TISK"));
    options.filePrefix = QStringLiteral("Kontrola");
    options.jobName = QStringLiteral("Kontrola detektoru");
    options.promptTitle = QStringLiteral("Tisk protokolu kontroly");
    options.usePrinter = !pdfOnly_;
    // The screen stays alive while the print server is asked; nothing else starts meanwhile.
    running_ = true;
    // Set and cleared directly rather than through CheckGuard, which would also reset the counting
    // time and the source setting.
    view_.SetLocked(true);
    ReportDelivery(services_, std::move(options)).Deliver(painter.documents());
    view_.SetLocked(false);
    running_ = false;
}
