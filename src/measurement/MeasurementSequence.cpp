#include "measurement/MeasurementSequence.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "measurement/MeasurementInstrument.h"
#include "measurement/MeasurementScreens.h"
#include "measurement/PurityComputation.h"
#include "measurement/ResultPresentation.h"
#include "measurement/ResultStorage.h"

#include <QRegularExpression>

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
    ~MeasurementGuard() {
        screens.SetMcaSwitchEnabled(true);
        screens.SetPanelButtonsEnabled(true);
        screens.SetToolbarPanelEnabled(true);
        running = false;
    }
};

} // namespace

MeasurementSequence::MeasurementSequence(Services& services, MeasurementInstrument& instrument,
                                         MeasurementScreens& screens, ResultStorage& store)
    : services_(services), instrument_(instrument), screens_(screens), store_(store) {}

void MeasurementSequence::StartMeasurement() {
    // The button is disabled during a count; a click that still arrives, or one while another
    // count owns the MCA, is ignored.
    if (running_ || !screens_.StartEnabled() || services_.state.instrument.CountRunning)
        return;
    ShellState& shell = services_.state.shell;
    if (shell.CurrentUserName == QStringLiteral("Neznamy")) {
        Notice(CrLf + QStringLiteral("Nemáte určeného UŽIVATELE !") + CrLf +
               QStringLiteral("Proces měření nelze odstartovat !") + CrLf +
               QStringLiteral("MUSÍTE SE PŘIHLÁSIT !"));
        screens_.SetToolbarPanelEnabled(true);
        screens_.ShowKitRegister();
        return;
    }
    running_ = true;
    MeasurementGuard guard{screens_, running_};
    screens_.SetToolbarPanelEnabled(false);
    RunMeasurement();
}

void MeasurementSequence::RunMeasurement() {
    while (RunPass()) {
    }
}

bool MeasurementSequence::RunPass() {
    AppState& state = services_.state;
    MeasurementState& m = state.measurement;
    const int code = state.kits.SelectedKit.Metoda;
    state.shell.PromptResult = 0;
    m.BackgroundChoice = 0;
    m.SampleTimeChoice = 0;
    rates_ = Rates{};

    const auto scheme = MethodCatalogue::MethodScheme(code);
    if (!scheme)
        return false;

    screens_.SetMcaSwitchEnabled(false);
    const MeasurementScreens::BackgroundAnswer background = screens_.AskBackground();
    m.BackgroundChoice = background.choice;
    SeriesEnd series = SeriesEnd::Completed;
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
    state.mca.CountTime = state.mca.SampleTime;

    if (!RunParts(*scheme))
        return false;

    const PanelTexts panel = screens_.Panel();
    const ResultPresentation shown =
        ResultPresentation::Live(code, rates_, NumberText::DecimalTextToNumber(panel.cistota),
                                 NumberText::DecimalTextToNumber(panel.necistota), panel.kitName);
    const uint8_t answer = screens_.ShowResult(shown);
    if (shown.window == MethodCatalogue::ResultWindow::Vysl)
        m.ResultChoice = answer;
    else
        m.MultiResultChoice = answer;
    StoreResult(code, shown);
    return answer == 2;
}

MeasurementSequence::SeriesEnd MeasurementSequence::RunBackgroundSeries(int repetitions) {
    AppState& state = services_.state;
    InstrumentState& inst = state.instrument;
    MeasurementState& m = state.measurement;
    m.BackgroundSpectrum.assign(InstrumentState::Channels + 1, 0);
    const QString title = QStringLiteral("Informace o měření pozadí");
    state.mca.CountTime = state.mca.BackgroundTime;
    inst.FinalLiveTime = 0;
    m.BackgroundRate = 0;

    std::vector<float> countRates;
    CountOutcome last;
    for (int n = 1; n <= repetitions; ++n) {
        last = Count(n, title);
        const size_t shown = std::min(inst.ShownSpectrum.size(), m.BackgroundSpectrum.size());
        for (size_t i = 1; i < shown; ++i)
            m.BackgroundSpectrum[i] += inst.ShownSpectrum[i];
        if (last.measured) {
            if (const auto rate =
                    PurityComputation::CountRate(last.measured->counts, last.measured->liveTime))
                countRates.push_back(*rate);
        }
        const QString rateText =
            inst.LiveTime > 0 ? NumberText::Format(double(inst.PeakWindowCounts) / inst.LiveTime,
                                                   QStringLiteral("#0.00"))
                              : QStringLiteral("?");
        screens_.SetPanelLabel(BackgroundLabel, QStringLiteral("N  [s    ] = ") + rateText);
        if (last.end == CountEnd::Stopped)
            break;
    }

    const bool completed = last.usable();
    if (completed) {
        inst.ShownSpectrum = m.BackgroundSpectrum;
        screens_.DrawMeasurementPlot();
    }
    m.BackgroundRate =
        PurityComputation::BackgroundRate(countRates, completed, state.shell.DemoMode == 1);
    screens_.SetPanelLabel(BackgroundLabel,
                           QStringLiteral("N  [s    ] = ") +
                               NumberText::Format(m.BackgroundRate, QStringLiteral("#0.00")));
    screens_.CloseCountingWindow();
    if (completed)
        return SeriesEnd::Completed;
    return last.end == CountEnd::Stopped ? SeriesEnd::Stopped : SeriesEnd::NotStarted;
}

bool MeasurementSequence::RunParts(int scheme) {
    const auto& parts = MethodCatalogue::SchemeParts(scheme);
    const PanelTexts panel = screens_.Panel();
    const float background = services_.state.measurement.BackgroundRate;
    CountOutcome last;
    size_t i = 0;
    while (i < parts.size()) {
        const MethodCatalogue::Part& part = parts[i];
        const PromptSpec prompt = PromptSpec::Question(
            panel.kitName + QStringLiteral(" / ") + panel.methodName,
            CrLf + CrLf + part.promptLine + CrLf + QStringLiteral("a poté zmáčkni START."),
            QStringLiteral("START"), QStringLiteral("Storno"));
        services_.state.shell.PromptResult = 0;
        if (services_.dialogs.Prompt(prompt) != 1)
            return false;

        services_.state.shell.PromptResult = 0;
        last = Count(part.number, part.countingTitle);
        rates_[part.slot] = last.measured
                                ? PurityComputation::PartRate(last.measured->counts,
                                                              last.measured->liveTime, background)
                                : 0.0f;

        if (scheme <= 6) {
            if (!last.usable())
                return false;
            ++i;
        } else if (scheme == 7) {
            const bool lower = part.number == 1;
            if (!last.usable() && !(last.end == CountEnd::Stopped && last.measured && !lower)) {
                // A strip is used whole or not at all: half a strip would give a share of 0 or
                // 100 % that was never measured. Both its rates stay 0, and it shows "?".
                rates_[parts[lower ? i : i - 1].slot] = 0.0f;
                rates_[parts[lower ? i + 1 : i].slot] = 0.0f;
            }
            i += (lower && !last.usable()) ? 2 : 1;
        } else {
            // The remaining parts follow whatever the outcome, but a part that measured nothing
            // at all would enter the shares as 0: no result can come of that.
            if (!last.measured)
                return false;
            ++i;
        }
    }
    return last.usable();
}

MeasurementSequence::CountOutcome MeasurementSequence::Count(int number, const QString& title) {
    AppState& state = services_.state;
    InstrumentState& inst = state.instrument;
    const bool demo = state.shell.DemoMode == 1;
    screens_.SetMcaSwitchEnabled(false);
    screens_.SetPanelButtonsEnabled(false);
    inst.CountRunning = true;
    AdoptServiceHighVoltage();

    CountOutcome outcome;
    bool windowShown = false;
    auto finish = [&](CountEnd end) {
        if (windowShown)
            screens_.CloseCountingWindow();
        screens_.SetPanelButtonsEnabled(true);
        screens_.SetMcaSwitchEnabled(true);
        inst.CountRunning = false;
        outcome.end = end;
        return outcome;
    };

    if (!instrument_.SendMcaCommand(QStringLiteral("CST"))) {
        services_.status.ShowStatusMessage(
            QStringLiteral("POZOR, chyba při komunikaci s MCA ! (CST)"), 2);
        return finish(CountEnd::NotStarted);
    }
    inst.RxSpectrum.fill(0);
    inst.FinalSpectrum.fill(0);
    inst.PeakWindowCounts = 0;
    if (inst.McaState != 1) // refused or busy: the MCA's reply has been shown
        return finish(CountEnd::Completed);

    if (demo) {
        inst.RealTime = 0;
        inst.LiveTime = 0;
    }
    // The window, and with it "STOP", is there from the start: an MCA that never answers a poll
    // must not hold the worker in the count.
    ShowCountProgress(number, title);
    windowShown = true;
    bool simulationFailed = false;
    do {
        services_.clock.letEventsRun();
        if (instrument_.SendMcaCommand(QStringLiteral("GS")) &&
            instrument_.SendMcaCommand(QStringLiteral("GXT0"))) {
            if (demo && !instrument_.SimulateSpectrum()) {
                simulationFailed = true;
                inst.McaState = 0;
                break;
            }
            CopyToShown(inst.RxSpectrum);
            screens_.DrawMeasurementPlot();
            if (inst.LiveTime > 0)
                outcome.measured = Measured{inst.PeakWindowCounts, inst.LiveTime};
            ShowCountLabels(false);
            if (state.shell.PromptResult != 1) // "STOP" closed the window meanwhile
                ShowCountProgress(number, title);
        }
        if (demo) {
            inst.RealTime += 0.5f;
            inst.LiveTime += 0.5f;
            if (inst.RealTime >= float(state.mca.CountTime))
                inst.McaState = 0;
        }
        if (state.shell.PromptResult == 1) {
            inst.McaState = 2;
            break;
        }
        services_.clock.waitSeconds(0.5);
    } while (inst.McaState != 0 && inst.McaState != 2);

    if (inst.McaState == 2) {
        if (instrument_.SendMcaCommand(QStringLiteral("CSP"))) {
            screens_.ServiceCountStopped();
            inst.McaState = 2;
        }
        screens_.CloseCountingWindow();
        windowShown = false;
        Notice(CrLf + CrLf + QStringLiteral("Měření bylo zastaveno příkazem STOP !"));
        return finish(CountEnd::Stopped);
    }

    if (!simulationFailed && instrument_.SendMcaCommand(QStringLiteral("GXT1"))) {
        inst.FinalSpectrum = inst.RxSpectrum;
        CopyToShown(inst.FinalSpectrum);
        screens_.DrawMeasurementPlot();
        ShowCountLabels(true);
        inst.FinalLiveTime = inst.LiveTime;
        outcome.measured.reset();
        if (inst.FinalLiveTime > 0)
            outcome.measured = Measured{inst.PeakWindowCounts, inst.FinalLiveTime};
    } else {
        services_.dialogs.MessageBox(MessageIcon::Error,
                                     QStringLiteral("Chyba při čtení spektra !"));
    }
    return finish(CountEnd::Completed);
}

void MeasurementSequence::AdoptServiceHighVoltage() {
    // The count runs at the voltage the service field shows; an empty field (the service
    // screen never filled) must not put 0 V into the configuration.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d|\\.\\d)"));
    const QString text = screens_.Panel().serviceHighVoltage;
    McaSettings& mca = services_.state.mca;
    if (mca.ActiveMca < 1 || mca.ActiveMca > 2 || !number.match(text).hasMatch())
        return;
    mca.HighVoltage[size_t(mca.ActiveMca)] = float(NumberText::LeadingNumber(text));
}

void MeasurementSequence::ShowCountProgress(int number, const QString& title) {
    const InstrumentState& inst = services_.state.instrument;
    PromptSpec promptSpec = PromptSpec::Notice(
        title,
        CrLf + QStringLiteral("Probíhá měření.") + CrLf + CrLf + QStringLiteral("Číslo měření : ") +
            QString::number(number) + CrLf + QStringLiteral("Čas (Real) = ") +
            NumberText::PlainDecimal(inst.RealTime) + CrLf + QStringLiteral("Čas (Livel) = ") +
            NumberText::PlainDecimal(inst.LiveTime),
        QStringLiteral("STOP"));
    screens_.ShowCountingWindow(promptSpec);
}

void MeasurementSequence::ShowCountLabels(bool finalRead) {
    const InstrumentState& inst = services_.state.instrument;
    const QString times = finalRead
                              ? NumberText::PlainDecimal(inst.RealTime) + QStringLiteral(" / ") +
                                    NumberText::PlainDecimal(inst.LiveTime)
                              : NumberText::Format(inst.RealTime, QStringLiteral("#0")) +
                                    QStringLiteral(" / ") +
                                    NumberText::Format(inst.LiveTime, QStringLiteral("#0.00"));
    screens_.SetPanelLabel(TimesLabel, QStringLiteral("Čas : ") + times);
    screens_.SetPanelLabel(CountsLabel,
                           QStringLiteral("N[Imp] = ") + QString::number(inst.PeakWindowCounts) +
                               QStringLiteral(" / ") + QString::number(inst.TotalCounts));
}

void MeasurementSequence::CopyToShown(const std::array<int32_t, 1025>& spectrum) {
    services_.state.instrument.ShownSpectrum.assign(spectrum.begin(), spectrum.end());
}

void MeasurementSequence::Notice(const QString& text) {
    services_.state.shell.PromptResult = 0;
    services_.dialogs.Prompt(PromptSpec::Notice(QStringLiteral("Pozor"), text));
}

void MeasurementSequence::StoreResult(int code, const ResultPresentation& shown) {
    AppState& state = services_.state;
    const PanelTexts panel = screens_.Panel();
    ResultRecord row;
    row.Datum_Mereni = services_.clock.now();
    row.Uzivatel_M = state.shell.CurrentUserName;
    row.Nazev_Kitu = panel.kitName;
    row.Metoda = code;
    row.Nuklid = panel.nuclideName;
    row.Spod_1 = rates_.Spod_1;
    row.Spod_2 = rates_.Spod_2;
    row.Spod_3 = rates_.Spod_3;
    row.Horn_1 = rates_.Horn_1;
    row.Horn_2 = rates_.Horn_2;
    row.Horn_3 = rates_.Horn_3;
    row.Cistota = NumberText::DecimalTextToNumber(panel.cistota);
    row.Necistota = NumberText::DecimalTextToNumber(panel.necistota);
    row.Par_1 = NumberText::DecimalTextToNumber(panel.par1);
    row.Par_2 = NumberText::DecimalTextToNumber(panel.par2);
    row.Pozadi = state.measurement.BackgroundRate;

    // The one failure that may never lose a result silently: the worker sees the values and
    // decides; a repeated attempt cannot store the row twice.
    bool tried = false;
    for (;;) {
        QString error;
        if (store_.Store(row, tried, &error)) {
            state.measurement.CurrentResult = row;
            return;
        }
        tried = true;
        PromptSpec retry = PromptSpec::Question(
            QStringLiteral("Chyba při ukládání výsledku"),
            QStringLiteral("Výsledek se nepodařilo uložit do databáze !") + CrLf + error.left(60) +
                CrLf + panel.kitName.trimmed() + QStringLiteral(" : ") +
                shown.evaluation.deciding.text + QStringLiteral(" %") + CrLf + shown.verdictText,
            QStringLiteral("Uložit znovu"), QStringLiteral("Neukládat"));
        retry.background = QColor(0xFF, 0xC0, 0xC0);
        state.shell.PromptResult = 0;
        if (services_.dialogs.Prompt(retry) == 1)
            continue;
        PromptSpec confirm =
            PromptSpec::Question(QStringLiteral("Pozor"),
                                 CrLf + QStringLiteral("Výsledek nebude uložen a bude ztracen !") +
                                     CrLf + QStringLiteral("Opravdu pokračovat bez uložení ?"),
                                 QStringLiteral("Ano"), QStringLiteral("Ne"));
        confirm.background = retry.background;
        state.shell.PromptResult = 0;
        if (services_.dialogs.Prompt(confirm) == 1)
            return;
    }
}

void MeasurementSequence::ShowStoredResult(int code) {
    if (!MethodCatalogue::IsMeasurable(code))
        return;
    ResultRecord row = services_.state.measurement.CurrentResult;
    row.Metoda = code;
    const ResultPresentation shown = ResultPresentation::Stored(row);
    screens_.ShowResult(shown);
    if (shown.window == MethodCatalogue::ResultWindow::Vysl)
        services_.state.measurement.ResultChoice = 1;
    else
        services_.state.measurement.MultiResultChoice = 1;
}
