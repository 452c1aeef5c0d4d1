/*
 * Runs a kit measurement from the panel's "Start" through to a stored result. StartMeasurement
 * admits the measurement and asks about the day's detector check, and RunPass then repeats for as
 * long as the worker picks "Opakovat měření". Each pass may run a background series, asks for the
 * sample time and counts every part of the method's scheme through Count. Count hands a KitCount
 * to the acquisition cycle and turns its outcome into a PartCount. The rates, the pass's kept
 * counts and the background series wait in members between these steps, so PassRow and PassCounts
 * must run after RunParts and before the next pass clears them.
 */
#include "measurement/MeasurementSequence.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "instrument/McaCommands.h"
#include "measurement/CountingUncertainty.h"
#include "measurement/MeasurementScreens.h"
#include "measurement/PurityComputation.h"
#include "measurement/ResultPresentation.h"
#include "measurement/ResultStorage.h"
#include "measurement/StoredRecomputation.h"
#include "spectrum/PlotMath.h"

#include <algorithm>

using MethodCatalogue::Rates;
using MethodCatalogue::RateSlot;

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr int BackgroundLabel = 12; // Form1.Label2(12)
constexpr int CountsLabel = 15;     // Form1.Label2(15)
constexpr int TimesLabel = 17;      // Form1.Label2(17)

// Restores the tool bar and the panel's buttons on every way out of a measurement.
struct MeasurementGuard {
    MeasurementScreens& screens;
    bool& running;
    // Also resets running, so a later click on "Start" is admitted again. It runs on every return
    // after the guard exists, including a declined daily check and a pass that ends early.
    ~MeasurementGuard() {
        screens.SetMcaSwitchEnabled(true);
        screens.SetPanelButtonsEnabled(true);
        screens.SetToolbarPanelEnabled(true);
        running = false;
    }
};

} // namespace

// One count of the kit measurement as a target of the acquisition cycle: the plot graf0 and the
// labels Label2(17), Label2(15) of the measurement panel, and the counting window with its
// "STOP", there from the start of the polling, so that an MCA that never answers a poll cannot
// hold the worker in the count.
class MeasurementSequence::KitCount final : public AcquisitionTarget {
public:
    KitCount(MeasurementSequence& sequence, int number, const QString& title)
        : sequence_(sequence), number_(number), title_(title) {}

    PlotMath::WindowChoice Window() const override { return sequence_.KitWindow(); }
    // Shows the counting window with zero times before the first poll and records that it is open,
    // so that Count closes it afterwards.
    void PollingStarts() override {
        sequence_.ShowCountProgress(number_, title_, 0, 0);
        windowShown = true;
    }
    // Every reading redraws the plot and the labels. The window is refreshed only for polls,
    // because the final read ends the count and Count then closes the window.
    void ShowReading(const CountReading& reading, bool finalRead) override {
        sequence_.screens_.DrawMeasurementPlot(reading.frame);
        sequence_.ShowCountLabels(reading, finalRead);
        if (!finalRead && !StopRequested()) // "STOP" closed the window meanwhile
            sequence_.ShowCountProgress(number_, title_, reading.RealTime, reading.LiveTime);
    }
    bool StopRequested() override { return sequence_.screens_.StopRequested(); }

    // Cleared by Count once a STOP has closed the window, so Count does not close it a second
    // time.
    bool windowShown = false;

private:
    MeasurementSequence& sequence_;
    int number_;
    QString title_;
};

MeasurementSequence::MeasurementSequence(Services& services, McaCommands& mca,
                                         MeasurementScreens& screens, ResultStorage& store)
    : services_(services), screens_(screens), store_(store), cycle_(services, mca) {}

MeasurementSequence::~MeasurementSequence() = default;

void MeasurementSequence::StartMeasurement(const MeasurementKit& kit) {
    // The button is disabled during a count; a click that still arrives, or one while another
    // count owns the MCA, is ignored.
    if (running_ || !screens_.StartEnabled() || services_.state.instrument.CountRunning)
        return;
    ShellState& shell = services_.state.shell;
    // This branch runs before the guard exists, so it enables the tool bar itself and goes back to
    // the kit register.
    if (shell.CurrentUserName == QStringLiteral("Neznamy")) {
        Notice(CrLf + QStringLiteral("Nemáte určeného UŽIVATELE !") + CrLf +
               QStringLiteral("Proces měření nelze odstartovat !") + CrLf +
               QStringLiteral("MUSÍTE SE PŘIHLÁSIT !"));
        screens_.SetToolbarPanelEnabled(true);
        screens_.ShowKitRegister();
        return;
    }
    kit_ = kit;
    // running_ is set before the guard is made, so that the guard's destructor resets it together
    // with the switches.
    running_ = true;
    MeasurementGuard guard{screens_, running_};
    screens_.SetToolbarPanelEnabled(false);
    if (!AskAboutDailyCheck())
        return;
    RunMeasurement();
}

QString MeasurementSequence::WithoutPassedCheckText() {
    return QStringLiteral("Měřeno bez vyhovující denní kontroly.");
}

bool MeasurementSequence::AskAboutDailyCheck() {
    // Cleared on every start, so a measurement never carries the check of an earlier one. With no
    // gate set, it stays empty and no check goes with the result.
    check_.reset();
    if (!dailyCheck_)
        return true;
    const CheckStore::Today today = dailyCheck_();
    ResultCheck check;
    if (today.check)
        check.checkId = today.check->id;
    QString what;
    switch (today.status) {
    // A passed check is kept without asking anything.
    case CheckStore::Today::Status::Passed:
        check.status = ResultCheck::Status::Passed;
        check_ = check;
        return true;
    case CheckStore::Today::Status::Failed: {
        check.status = ResultCheck::Status::Failed;
        const QString time = today.check->time.toString(QStringLiteral("H:mm"));
        // An overall verdict of Fail gets one text and any other verdict on a failed day gets
        // another; both show the check's time as H:mm.
        what = today.check->overall == CheckVerdict::Fail
                   ? QStringLiteral("Dnešní denní kontrola detektoru (%1) NEVYHOVUJE.").arg(time)
                   : QStringLiteral("Dnešní denní kontrolu detektoru (%1) nelze vyhodnotit.")
                         .arg(time);
        break;
    }
    case CheckStore::Today::Status::Missing:
        check.status = ResultCheck::Status::Missing;
        // A non-empty error means the day's check could not be read, as opposed to never having
        // been made.
        what =
            today.error.isEmpty()
                ? QStringLiteral("Dnes nebyla provedena denní kontrola detektoru.")
                : QStringLiteral("Denní kontrolu detektoru nelze přečíst (%1).").arg(today.error);
        break;
    }
    // Declining returns false, so StartMeasurement returns and the guard restores the panel.
    // Agreeing sets goneOn, so the result records that the measurement went ahead anyway.
    if (!services_.dialogs.AskYesNo(QStringLiteral("Denní kontrola detektoru"),
                                    what + CrLf + QStringLiteral("Chcete přesto měřit ?")))
        return false;
    check.goneOn = true;
    check_ = check;
    return true;
}

void MeasurementSequence::RunMeasurement() {
    // Passes follow one another only while each one ends with the worker choosing to repeat.
    while (RunPass()) {
    }
}

bool MeasurementSequence::RunPass() {
    AppState& state = services_.state;
    MeasurementState& m = state.measurement;
    const int code = kit_.kit.Metoda;
    // The choices, the rates and the pass's counts start empty in every pass. BackgroundRate is
    // not reset here, so a pass whose background was declined reuses the rate of the previous
    // series.
    m.BackgroundChoice = 0;
    m.SampleTimeChoice = 0;
    rates_ = Rates{};
    passCounts_.clear();

    const auto scheme = MethodCatalogue::MethodScheme(code);
    // A code without a scheme ends the measurement without any prompt.
    if (!scheme)
        return false;

    screens_.SetMcaSwitchEnabled(false);
    const MeasurementScreens::BackgroundAnswer background = screens_.AskBackground();
    m.BackgroundChoice = background.choice;
    SeriesEnd series = SeriesEnd::Completed;
    // Only "Start" (1) runs a series. "Storno" leaves series at Completed, so the pass goes on
    // with the existing background rate.
    if (m.BackgroundChoice == 1) {
        state.mca.BackgroundTime = background.seconds;
        m.BackgroundRepetitions = uint8_t(background.repetitions);
        series = RunBackgroundSeries(m.BackgroundRepetitions);
    }
    screens_.SetMcaSwitchEnabled(true);

    if (series == SeriesEnd::Stopped) {
        Notice(CrLf + CrLf + QStringLiteral("Měření pozadí bylo ukončeno příkazem STOP !") + CrLf +
               QStringLiteral("Proces měření je ukončen !"));
        return false;
    }
    if (series == SeriesEnd::NotStarted) {
        // Going on with no background would overstate every part; say so and stop instead.
        Notice(CrLf + CrLf + QStringLiteral("Měření pozadí se nepodařilo provést !") + CrLf +
               QStringLiteral("Proces měření je ukončen !"));
        return false;
    }

    const MeasurementScreens::SampleTimeAnswer sample =
        screens_.AskSampleTime(state.mca.SampleTime);
    m.SampleTimeChoice = sample.choice;
    if (m.SampleTimeChoice != 1)
        return false;
    state.mca.SampleTime = sample.seconds;
    // The part counts use CountTime, which the background series had set to BackgroundTime.
    state.mca.CountTime = state.mca.SampleTime;

    if (!RunParts(*scheme))
        return false;

    ResultPresentation shown =
        ResultPresentation::Live(code, rates_, kit_.kit.Cistota, kit_.kit.Necistota, kit_.kitName);
    const ResultRecord row = PassRow(code);
    const std::vector<StoredCount> counts = PassCounts(row);
    // The uncertainty comes from the same row and counts that are then stored, so the window
    // matches what is kept.
    shown.ShowUncertainty(CountingUncertainty::Compute(row, counts));
    if (check_ && !check_->passed())
        shown.AddNote(WithoutPassedCheckText());
    const uint8_t answer = screens_.ShowResult(shown);
    // The answer goes into ResultChoice for the Vysl window and into MultiResultChoice for the
    // other windows.
    if (shown.window == MethodCatalogue::ResultWindow::Vysl)
        m.ResultChoice = answer;
    else
        m.MultiResultChoice = answer;
    // The result is stored whatever the answer is; an answer of 2 then repeats the pass.
    StoreResult(row, counts, shown);
    return answer == 2;
}

MeasurementSequence::SeriesEnd MeasurementSequence::RunBackgroundSeries(int repetitions) {
    AppState& state = services_.state;
    InstrumentState& inst = state.instrument;
    MeasurementState& m = state.measurement;
    // Channels + 1 entries with channel 0 unused, which is why the sum below starts at index 1.
    m.BackgroundSpectrum.assign(InstrumentState::Channels + 1, 0);
    const QString title = QStringLiteral("Informace o měření pozadí");
    state.mca.CountTime = state.mca.BackgroundTime;
    m.BackgroundRate = 0;

    std::vector<float> countRates;
    backgroundCounts_.clear();
    PartCount last;
    // Example: with three repetitions where the second is stopped, two counts are kept, the loop
    // ends, and the series ends as Stopped.
    for (int n = 1; n <= repetitions; ++n) {
        last = Count(n, title);
        backgroundCounts_.push_back(Kept(last, StoredCount::Kind::Background, n));
        // A background count is marked completed only if it also measured something, which is
        // stricter than Kept's own rule.
        backgroundCounts_.back().completed = last.usable();
        // The series' spectrum: the sum of what each count read last.
        if (last.reading) {
            const std::vector<int32_t>& read = last.reading->spectrum;
            // Clamps to the shorter length, so a reading of a different size adds no more than
            // fits.
            const size_t channels = std::min(read.size(), m.BackgroundSpectrum.size());
            for (size_t i = 1; i < channels; ++i)
                m.BackgroundSpectrum[i] += read[i];
        }
        // Only counts with a positive live time add a rate, but every count that has a reading
        // still adds its spectrum.
        if (last.measured) {
            if (const auto rate =
                    PurityComputation::CountRate(last.measured->counts, last.measured->liveTime))
                countRates.push_back(*rate);
        }
        const float liveTime = last.reading ? last.reading->LiveTime : 0.0f;
        // The per-count label divides window counts by live time: 500 counts in 10 s of live time
        // give 50.00. With no live time it shows "?".
        const QString rateText =
            liveTime > 0
                ? NumberText::Format(double(last.shownCounts) / liveTime, QStringLiteral("#0.00"))
                : QStringLiteral("?");
        screens_.SetPanelLabel(BackgroundLabel, QStringLiteral("N  [s    ] = ") + rateText);
        if (last.end == CountEnd::Stopped)
            break;
    }

    // The series is judged by its last count alone.
    const bool completed = last.usable();
    if (completed) {
        inst.ShownSpectrum = m.BackgroundSpectrum;
        screens_.DrawMeasurementPlot(PlotMath::FrameFor(inst.ShownSpectrum, state, KitWindow()));
    }
    // The rate comes only from the rates collected above, together with whether the series
    // completed.
    m.BackgroundRate = PurityComputation::BackgroundRate(countRates, completed,
                                                         cycle_.instrument().BackgroundDivisor());
    // Remembers which rate these counts stand behind, so that PassCounts can compare against it.
    backgroundOfCounts_ = m.BackgroundRate;
    screens_.SetPanelLabel(BackgroundLabel,
                           QStringLiteral("N  [s    ] = ") +
                               NumberText::Format(m.BackgroundRate, QStringLiteral("#0.00")));
    screens_.CloseCountingWindow();
    if (completed)
        return SeriesEnd::Completed;
    // A last count that ended Completed without measuring anything, or that never started, gives
    // NotStarted.
    return last.end == CountEnd::Stopped ? SeriesEnd::Stopped : SeriesEnd::NotStarted;
}

bool MeasurementSequence::RunParts(int scheme) {
    const auto& parts = MethodCatalogue::SchemeParts(scheme);
    // The background rate is read once and used for every part of the pass.
    const float background = services_.state.measurement.BackgroundRate;
    PartCount last;
    size_t i = 0;
    while (i < parts.size()) {
        const MethodCatalogue::Part& part = parts[i];
        const PromptRequest prompt = PromptRequest::Question(
            kit_.kitName + QStringLiteral(" / ") + kit_.methodName,
            CrLf + CrLf + part.promptLine + CrLf + QStringLiteral("a poté zmáčkni START."),
            QStringLiteral("START"), QStringLiteral("Storno"));
        // Any answer other than START ends the pass with no result.
        if (services_.dialogs.Prompt(prompt) != 1)
            return false;

        last = Count(part.number, part.countingTitle);
        // A part that measured nothing gets a rate of 0.
        rates_[part.slot] = last.measured
                                ? PurityComputation::PartRate(last.measured->counts,
                                                              last.measured->liveTime, background)
                                : 0.0f;
        StoredCount kept = Kept(last, StoredCount::Kind::Fraction, part.number);
        kept.part = StoredRecomputation::SlotName(part.slot);
        kept.backgroundRate = background;
        passCounts_.push_back(std::move(kept));

        // Schemes up to 6 need every part to be usable, and the first failure ends the pass.
        if (scheme <= 6) {
            if (!last.usable())
                return false;
            ++i;
        } else if (scheme == 7) {
            // In scheme 7 the parts come in strips: a lower part (number 1) and the part that
            // follows it.
            const bool lower = part.number == 1;
            // An upper part that was stopped but measured something is still accepted. Any other
            // failure voids the whole strip.
            if (!last.usable() && !(last.end == CountEnd::Stopped && last.measured && !lower)) {
                // A strip is used whole or not at all: half a strip would give a share of 0 or
                // 100 % that was never measured. Both its rates stay 0, and it shows "?".
                rates_[parts[lower ? i : i - 1].slot] = 0.0f;
                rates_[parts[lower ? i + 1 : i].slot] = 0.0f;
                for (StoredCount& kept : passCounts_) {
                    const int strip = parts[i].strip;
                    for (const MethodCatalogue::Part& p : parts)
                        if (p.strip == strip && kept.part == StoredRecomputation::SlotName(p.slot))
                            kept.used = false;
                }
            }
            // A failed lower part skips its upper part. Example: a lower part at i=0 that fails
            // moves i to 2 without prompting for i=1.
            i += (lower && !last.usable()) ? 2 : 1;
        } else {
            // The remaining parts follow whatever the outcome, but a part that measured nothing
            // at all would enter the shares as 0: no result can come of that.
            if (!last.measured)
                return false;
            ++i;
        }
    }
    // Only the last counted part decides whether a result follows. In scheme 7 a voided earlier
    // strip still yields a result if the final part is usable.
    return last.usable();
}

MeasurementSequence::PartCount MeasurementSequence::Count(int number, const QString& title) {
    using End = CountOutcome::End;
    InstrumentState& inst = services_.state.instrument;
    // Both are restored at the end, whatever the outcome.
    screens_.SetMcaSwitchEnabled(false);
    screens_.SetPanelButtonsEnabled(false);

    KitCount target(*this, number, title);
    // Returns once the count has ended; target receives the polls and readings meanwhile.
    const CountOutcome outcome = cycle_.Count(target);

    // A reading counts as a measurement only if its live time is positive.
    auto measuredBy = [](const std::optional<CountReading>& reading) -> std::optional<Measured> {
        if (reading && reading->LiveTime > 0)
            return Measured{reading->PeakWindowCounts(), reading->LiveTime};
        return std::nullopt;
    };
    PartCount part;
    switch (outcome.end) {
    // AlreadyRunning leaves end at NotStarted with nothing measured.
    case End::AlreadyRunning:
        break;
    case End::NotStarted:
        services_.status.ShowStatusMessage(
            QStringLiteral("POZOR, chyba při komunikaci s MCA ! (CST)"), 2);
        break;
    case End::Refused: // the MCA's reply has been shown; the count ends as done, with no counts
        part.end = CountEnd::Completed;
        break;
    case End::Stopped:
        // Only a stop that the MCA acknowledged re-enables the service screen's Start and sets
        // McaState to 2.
        if (outcome.stopAcknowledged) {
            screens_.ServiceCountStopped();
            inst.McaState = 2;
        }
        screens_.CloseCountingWindow();
        // The window has just been closed here, so the flag is cleared to stop it being closed
        // again below.
        target.windowShown = false;
        Notice(CrLf + CrLf + QStringLiteral("Měření bylo zastaveno příkazem STOP !"));
        part.end = CountEnd::Stopped;
        // A stopped count can still have measured something, taken from its last poll.
        part.measured = measuredBy(outcome.lastPoll);
        break;
    case End::Completed:
        part.end = CountEnd::Completed;
        // A completed count prefers its final read and falls back to the last poll.
        part.measured = measuredBy(outcome.finalRead ? outcome.finalRead : outcome.lastPoll);
        break;
    }
    const std::optional<CountReading>& shown =
        outcome.finalRead ? outcome.finalRead : outcome.lastPoll;
    part.shownCounts = shown ? shown->PeakWindowCounts() : 0;
    // The reading measuredBy() took: the final read of a completed count when there is one.
    const bool byFinal = outcome.end == End::Completed && outcome.finalRead;
    part.reading = byFinal ? outcome.finalRead : outcome.lastPoll;
    // A count that has a final read but no poll still keeps that read and its spectrum.
    if (!part.reading)
        part.reading = shown;

    if (target.windowShown)
        screens_.CloseCountingWindow();
    screens_.SetPanelButtonsEnabled(true);
    screens_.SetMcaSwitchEnabled(true);
    return part;
}

PlotMath::WindowChoice MeasurementSequence::KitWindow() const {
    // The kit's Nuklid together with the measurement calibration energy picks the plot window.
    return {kit_.kit.Nuklid, PlotMath::MeasurementCalibrationKev};
}

void MeasurementSequence::ShowCountProgress(int number, const QString& title, float realTime,
                                            float liveTime) {
    PromptRequest promptRequest = PromptRequest::Notice(
        title,
        CrLf + QStringLiteral("Probíhá měření.") + CrLf + CrLf + QStringLiteral("Číslo měření : ") +
            QString::number(number) + CrLf + QStringLiteral("Čas (Real) = ") +
            NumberText::PlainDecimal(realTime) + CrLf + QStringLiteral("Čas (Livel) = ") +
            NumberText::PlainDecimal(liveTime),
        QStringLiteral("STOP"));
    // Showing the window again while it is open refreshes it in place.
    screens_.ShowCountingWindow(promptRequest);
}

void MeasurementSequence::ShowCountLabels(const CountReading& reading, bool finalRead) {
    // The final read shows plain decimals. Polls round the real time to whole seconds and the live
    // time to two decimals.
    const QString times = finalRead
                              ? NumberText::PlainDecimal(reading.RealTime) + QStringLiteral(" / ") +
                                    NumberText::PlainDecimal(reading.LiveTime)
                              : NumberText::Format(reading.RealTime, QStringLiteral("#0")) +
                                    QStringLiteral(" / ") +
                                    NumberText::Format(reading.LiveTime, QStringLiteral("#0.00"));
    screens_.SetPanelLabel(TimesLabel, QStringLiteral("Čas : ") + times);
    // Peak-window counts, then total counts.
    screens_.SetPanelLabel(
        CountsLabel, QStringLiteral("N[Imp] = ") + QString::number(reading.PeakWindowCounts()) +
                         QStringLiteral(" / ") + QString::number(reading.TotalCounts));
}

StoredCount MeasurementSequence::Kept(const PartCount& count, StoredCount::Kind kind,
                                      int number) const {
    StoredCount kept;
    kept.kind = kind;
    kept.number = number;
    // used follows whether anything was measured; RunParts may clear it later for a voided strip.
    kept.used = count.measured.has_value();
    kept.completed = count.end == CountEnd::Completed;
    kept.demo = cycle_.instrument().SimulatedSpectra();
    // Without a reading, only the kind, the number and the flags are kept.
    if (count.reading) {
        const CountReading& reading = *count.reading;
        kept.realTime = reading.RealTime;
        kept.liveTime = reading.LiveTime;
        kept.firstChannel = reading.frame.clipped.first;
        kept.lastChannel = reading.frame.clipped.last;
        kept.windowCounts = reading.PeakWindowCounts();
        kept.spectrum = reading.spectrum;
        const auto& state = services_.state;
        kept.started = state.instrument.CountStarted; // set when the MCA accepted this count
        // With no peak centre, kevPerChannel keeps its default instead of being divided by zero.
        if (state.mca.PeakCentre != 0)
            kept.kevPerChannel = PlotMath::MeasurementCalibrationKev / state.mca.PeakCentre;
        kept.mca = state.mca.ActiveMca;
    }
    return kept;
}

void MeasurementSequence::Notice(const QString& text) {
    services_.dialogs.Prompt(PromptRequest::Notice(QStringLiteral("Pozor"), text));
}

ResultRecord MeasurementSequence::PassRow(int code) const {
    const AppState& state = services_.state;
    ResultRecord row;
    row.Uzivatel_M = state.shell.CurrentUserName;
    row.Nazev_Kitu = kit_.kitName;
    row.Metoda = code;
    row.Nuklid = kit_.nuclideName;
    row.Spod_1 = rates_.Spod_1;
    row.Spod_2 = rates_.Spod_2;
    row.Spod_3 = rates_.Spod_3;
    row.Horn_1 = rates_.Horn_1;
    row.Horn_2 = rates_.Horn_2;
    row.Horn_3 = rates_.Horn_3;
    row.Cistota = kit_.kit.Cistota;
    row.Necistota = kit_.kit.Necistota;
    row.Par_1 = kit_.kit.Par_1;
    row.Par_2 = kit_.kit.Par_2;
    // Pozadi is the value PassCounts compares with to decide whether the background series goes
    // with the row.
    row.Pozadi = state.measurement.BackgroundRate;
    return row;
}

std::vector<StoredCount> MeasurementSequence::PassCounts(const ResultRecord& row) const {
    // The background series only when its rate is the one stored.
    std::vector<StoredCount> counts;
    // This is an exact float comparison. Example: pass one measures a background of 1.25 and
    // stores its series; pass two skips the background, keeps 1.25, and stores the same series
    // again with its own parts.
    if (row.Pozadi == backgroundOfCounts_)
        counts = backgroundCounts_;
    counts.insert(counts.end(), passCounts_.begin(), passCounts_.end());
    return counts;
}

void MeasurementSequence::StoreResult(ResultRecord row, const std::vector<StoredCount>& counts,
                                      const ResultPresentation& shown) {
    AppState& state = services_.state;
    row.Datum_Mereni = services_.clock.now();

    // The one failure that may never lose a result silently: the worker sees the values and
    // decides; a repeated attempt cannot store the row twice.
    bool tried = false;
    for (;;) {
        QString error;
        // tried tells the store that this is a repeat attempt after a failure.
        if (store_.Store(row, counts, check_, tried, &error)) {
            state.measurement.CurrentResult = row;
            return;
        }
        tried = true;
        // The retry dialog shows the first 60 characters of the error, the deciding value and the
        // verdict, so the result can be read before it is given up.
        PromptRequest retry = PromptRequest::Question(
            QStringLiteral("Chyba při ukládání výsledku"),
            QStringLiteral("Výsledek se nepodařilo uložit do databáze !") + CrLf + error.left(60) +
                CrLf + kit_.kitName.trimmed() + QStringLiteral(" : ") +
                shown.evaluation.deciding.text + QStringLiteral(" %") + CrLf + shown.verdictText,
            QStringLiteral("Uložit znovu"), QStringLiteral("Neukládat"));
        retry.background = QColor(0xFF, 0xC0, 0xC0);
        if (services_.dialogs.Prompt(retry) == 1)
            continue;
        PromptRequest confirm = PromptRequest::Question(
            QStringLiteral("Pozor"),
            CrLf + QStringLiteral("Výsledek nebude uložen a bude ztracen !") + CrLf +
                QStringLiteral("Opravdu pokračovat bez uložení ?"),
            QStringLiteral("Ano"), QStringLiteral("Ne"));
        confirm.background = retry.background;
        // Only a confirmed "Ano" gives up the row, and CurrentResult then keeps its previous row.
        // "Ne" goes back to another store attempt.
        if (services_.dialogs.Prompt(confirm) == 1)
            return;
    }
}

void MeasurementSequence::ShowStoredResult(int code) {
    if (!MethodCatalogue::IsMeasurable(code))
        return;
    QString error;
    // Reads the counts of CurrentResult by its ID from this station's store. If the read fails,
    // error is set and the window reports it.
    const auto counts = store_.Counts(services_.state.measurement.CurrentResult.ID, &error);
    ShowStoredWindow(code, counts, error, true);
}

void MeasurementSequence::ShowStoredResult(int code,
                                           const std::optional<std::vector<StoredCount>>& counts,
                                           const QString& error) {
    ShowStoredWindow(code, counts, error, false);
}

void MeasurementSequence::ShowStoredWindow(int code,
                                           const std::optional<std::vector<StoredCount>>& counts,
                                           QString error, bool storedHere) {
    if (!MethodCatalogue::IsMeasurable(code))
        return;
    // Works on a copy of CurrentResult with Metoda replaced by the requested code.
    ResultRecord row = services_.state.measurement.CurrentResult;
    row.Metoda = code;
    ResultPresentation shown = ResultPresentation::Stored(row);
    // The counts behind the row, and the row computed again from them.
    if (counts) {
        // The stored counts are computed again into a report and an agrees flag, shown next to the
        // stored row.
        const StoredRecomputation::Outcome outcome = StoredRecomputation::Recompute(row, *counts);
        shown.offersStoredCounts = true;
        shown.storedCounts = *counts;
        shown.recomputationReport = outcome.report;
        shown.recomputationAgrees = outcome.agrees;
        shown.ShowUncertainty(CountingUncertainty::Compute(row, shown.storedCounts));
    } else {
        // Without counts the window still offers the counts view, which carries the reason they
        // could not be read.
        shown.offersStoredCounts = true;
        shown.recomputationReport = QStringLiteral("Spektra výsledku nelze přečíst: ") + error;
    }
    // Only a row from this station's store is looked up for its check. A row with no check record,
    // or with a passed check, adds no note.
    if (storedHere)
        if (const auto check = store_.CheckOf(row, &error); check && *check && !(*check)->passed())
            shown.AddNote(WithoutPassedCheckText());
    // The window's answer is ignored; the recorded choice is always 1.
    screens_.ShowResult(shown);
    if (shown.window == MethodCatalogue::ResultWindow::Vysl)
        services_.state.measurement.ResultChoice = 1;
    else
        services_.state.measurement.MultiResultChoice = 1;
}
