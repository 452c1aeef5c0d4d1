/*
 * Drives the repeat measurement screen: it turns the view's fields into RepeatSettings, runs a
 * series of counts separated by waits, fills the table in memory and appends each row to TEMP.CSV.
 * The series runs inside the Start click, with RunSeries taking turns between Measure and
 * WaitForTimer. Both let events run, so a Stop or Interrupt click only changes RepeatState and the
 * loop notices it at its next check. An interrupted series stores its pause time, and the next
 * Start resumes it through ResumeWait, keeping counts on their period. running_ blocks the actions
 * that must not happen during a series.
 */
#include "repeat/RepeatScreen.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "instrument/McaCommands.h"
#include "repeat/RepeatFiles.h"
#include "repeat/RepeatView.h"
#include "spectrum/AcquisitionCycle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString QuestionTitle = QStringLiteral("Pozor ...");
// From measurement 25 on, the table scrolls to keep the current row with 23 rows above it, so row
// 30 scrolls to row 7.
constexpr int FirstScrolledMeasurement = 25;
constexpr int RowsAboveCurrent = 23;
constexpr int MinimumRows = 25;

} // namespace

RepeatScreen::RepeatScreen(Services& services, AcquisitionCycle& cycle, AcquisitionView& service,
                           RepeatView& view, TimerStuff& timers, RepeatHost host)
    : services_(services), settings_(services.state.repeat), cycle_(cycle), view_(view),
      host_(std::move(host)), waitT_(timers), target_(services.state, service, view) {
    // The timer's firing only clears WaitPending. WaitForTimer checks that flag to end the wait.
    waitT_.setFireTimerHandler([this] { settings_.WaitPending = false; });
}

QString RepeatScreen::DataFolder() const {
    return services_.path(RepeatFiles::DataFolderName);
}

void RepeatScreen::Open() {
    const RepeatSettings& r = settings_;
    view_.SetFieldText(0, NumberText::Format(r.RepeatCountTime, QStringLiteral("#0")));
    for (int part = 0; part < 3; ++part)
        view_.SetFieldText(1 + part, QStringLiteral("%1").arg(r.RepeatWait[size_t(part)], 2, 10,
                                                              QLatin1Char('0')));
    view_.SetFieldText(4, NumberText::Format(r.RepeatStopRate, QStringLiteral("#0")));

    const auto& nuclides = services_.state.shell.Nuclides;
    // The host may limit the list to the service panel's nuclides. The count is clamped to the
    // stored table, so a host count of 12 with 8 nuclides lists 8.
    int count = host_.ServiceNuclideCount ? host_.ServiceNuclideCount() : int(nuclides.size());
    count = std::clamp(count, 0, int(nuclides.size()));
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << nuclides[size_t(i)].Name;
    // A stored position that the list does not hold (a shorter nuclide table) becomes the first.
    if (settings_.RepeatNuclide < 0 || settings_.RepeatNuclide >= count)
        settings_.RepeatNuclide = 0;
    view_.SetNuclideList(names, settings_.RepeatNuclide);
    // Passes the position to the service panel at once, so its window matches the list before any
    // count.
    NuclideChosen(settings_.RepeatNuclide);

    // Only an Idle state rebuilds the table; any other state keeps its rows.
    if (settings_.RepeatState == RepeatSettings::Idle)
        SetupRepeatTable();
    SetRepeatButtons(Phase::Free);
}

void RepeatScreen::NuclideChosen(int index) {
    nuclideIndex_ = std::max(index, 0);
    if (host_.SelectServiceNuclide)
        host_.SelectServiceNuclide(nuclideIndex_);
}

void RepeatScreen::SetupRepeatTable() {
    if (settings_.RepeatCount < MinimumRows)
        settings_.RepeatCount = MinimumRows;
    // The table gets at least 25 rows and at most MaxNumber.
    table_.Setup(std::min(settings_.RepeatCount, RepeatSettings::MaxNumber));
    view_.SetCurrentCell(1, 1);
}

void RepeatScreen::SetRepeatButtons(Phase phase) {
    // Free enables every button, Busy none, and Series only Stop and Interrupt, the ones that act
    // during a series.
    for (int i = Return; i <= LoadButton; ++i) {
        bool enabled = phase == Phase::Free;
        if (phase == Phase::Series && (i == StopButton || i == InterruptButton))
            enabled = true;
        view_.SetButtonEnabled(i, enabled);
    }
}

void RepeatScreen::Clicked(int button) {
    switch (button) {
    case Return:
        ReturnClicked();
        break;
    case StartButton:
        StartMeasurement();
        break;
    case StopButton:
        StopMeasurement();
        break;
    case SaveButton:
        SaveData();
        break;
    case ClearButton:
        ClearData();
        break;
    case InterruptButton:
        InterruptMeasurement();
        break;
    case KeyboardButton:
        ShowKeyboard();
        break;
    case LoadButton:
        LoadData();
        break;
    default:
        break;
    }
}

int32_t RepeatScreen::FullWaitSeconds() const {
    const auto& w = settings_.RepeatWait;
    // Hours, minutes and seconds become one count, so 1, 2 and 3 give 3723 s.
    return w[0] * 3600 + w[1] * 60 + w[2];
}

bool RepeatScreen::ReadFields() {
    auto whole = [this](int field) {
        // Each field goes through the decimal parser and rounds halves to even, so 12.5 gives 12.
        return NumberText::RoundHalfEven(NumberText::DecimalTextToNumber(view_.FieldText(field)));
    };
    // A copy is filled first, so a refused count time leaves the settings as they were.
    RepeatSettings read = settings_;
    read.RepeatCountTime = whole(0);
    // An empty hours field counts as 0, like the other fields.
    read.RepeatWait = {whole(1), whole(2), whole(3)};
    read.RepeatStopRate = NumberText::DecimalTextToNumber(view_.FieldText(4));
    read.RepeatNuclide = int16_t(nuclideIndex_);
    // The STOP test and the resume rule divide by the counting time and the period.
    if (read.RepeatCountTime < 1) {
        services_.dialogs.MessageBox(MessageIcon::Warning, ZeroCountTime);
        return false;
    }
    settings_.RepeatCountTime = read.RepeatCountTime;
    settings_.RepeatWait = read.RepeatWait;
    settings_.RepeatStopRate = read.RepeatStopRate;
    settings_.RepeatNuclide = read.RepeatNuclide;
    // The accepted values are saved to OPAK.CFG at once. A failed write shows its message but does
    // not stop the start.
    WriteRepeatConfig(services_);
    return true;
}

int32_t RepeatScreen::DaySeconds(const QDateTime& a, const QDateTime& b) {
    constexpr qint64 Day = 24 * 3600;
    // The difference is rounded to whole seconds and taken modulo one day, so the result is always
    // 0..86399. From 23:59:50 to 00:00:10 gives 20, and a b that is 10 s before a gives 86390.
    const qint64 seconds = std::llround(double(a.msecsTo(b)) / 1000.0);
    return int32_t(((seconds % Day) + Day) % Day);
}

int32_t RepeatScreen::ResumeWait(const QDateTime& start, const QDateTime& pause,
                                 const QDateTime& resume, int32_t countTime, int32_t waitSeconds) {
    // With a count of 10 s and a wait of 50 s (period 60), a pause 30 s after the start and a
    // resume 10 s later give q = 30 and a wait of 20 s. A resume 70 s after the pause gives q = 90
    // and e' = 40, so the result is -10.
    const int32_t period = countTime + waitSeconds;
    if (period <= 0)
        return 0;
    const int32_t d1 = DaySeconds(start, pause) - countTime; // how far into the wait
    const int32_t d2 = DaySeconds(pause, resume);            // the pause itself
    const int32_t e = DaySeconds(start, resume);
    const int32_t rest = e % period;
    // A resume exactly on a period boundary takes a whole period, so e = 120 with period 60 gives
    // 60.
    const int32_t ePrime = rest == 0 ? e - period : rest;
    const int32_t q = d1 + d2;
    // q is how far into the wait the series is at the resume. A pause during the count makes d1
    // negative.
    if (q < waitSeconds)
        return waitSeconds - q;
    if (q == waitSeconds)
        return 0;
    return ePrime - waitSeconds;
}

void RepeatScreen::StartMeasurement() {
    // A click during a series is ignored; the series is already running inside an earlier call.
    if (running_)
        return;
    RepeatSettings& r = settings_;
    bool waitFirst = false;
    switch (r.RepeatState) {
    case RepeatSettings::Interrupted: {
        r.RepeatResumeTime = services_.clock.now();
        const int32_t w = ResumeWait(r.RepeatStartTime, r.RepeatPauseTime, r.RepeatResumeTime,
                                     r.RepeatCountTime, r.RepeatWaitSeconds);
        // A negative result means the count is due now and the rest of the wait follows it. Its
        // size becomes the first wait in either case.
        r.RepeatWaitSeconds = std::abs(w);
        waitFirst = w >= 0;
        break;
    }
    case RepeatSettings::Stopped:
        break; // the settings in force, numbering on from RepeatNumber
    // Any other state starts a new series from the fields, numbered from 1.
    default:
        if (!ReadFields())
            return;
        r.RepeatNumber = 0;
        r.RepeatWaitSeconds = FullWaitSeconds();
        break;
    }
    // Checked here too, since a resumed or stopped series takes its count time from the settings,
    // not from the fields.
    if (r.RepeatCountTime < 1) {
        services_.dialogs.MessageBox(MessageIcon::Warning, ZeroCountTime);
        return;
    }
    SetRepeatButtons(Phase::Busy);
    SetRepeatButtons(Phase::Series);
    RunSeries(waitFirst);
    // The buttons return to Free only after the series has ended.
    SetRepeatButtons(Phase::Free);
}

void RepeatScreen::RunSeries(bool waitFirst) {
    RepeatSettings& r = settings_;
    running_ = true;
    // A resumed series runs from its waiting phase; it must not read as still interrupted there.
    r.RepeatState = RepeatSettings::Running;
    for (;;) {
        if (!waitFirst) {
            const std::optional<int32_t> total = Measure();
            // A count without values says nothing about the rate: it does not end the series.
            if (total && r.RepeatState == RepeatSettings::Running &&
                double(r.RepeatStopRate) >= double(*total) / r.RepeatCountTime) {
                const double rate = double(*total) / r.RepeatCountTime;
                services_.dialogs.MessageBox(MessageIcon::Warning,
                                             QStringLiteral("Měření ukončeno podmínkou :") + CrLf +
                                                 QStringLiteral("IMP_spektrum / Cas_mereni_o (") +
                                                 NumberText::Format(rate, QStringLiteral("#0.00")) +
                                                 QStringLiteral(") < ") +
                                                 NumberText::PlainDecimal(r.RepeatStopRate));
                r.RepeatState = RepeatSettings::Idle;
                break;
            }
        }
        waitFirst = false;
        // After the first pass the wait goes back to the full wait from the fields.
        WaitForTimer(r.RepeatWaitSeconds);
        r.RepeatWaitSeconds = FullWaitSeconds();
        // Stop or Interrupt ends the loop only once the wait has returned, and the wait itself
        // breaks off early on them.
        if (r.RepeatState == RepeatSettings::Interrupted ||
            r.RepeatState == RepeatSettings::Stopped)
            break;
    }
    // A stopped series sets RepeatNumber back to 0. An interrupted one keeps it, so the resume
    // numbers on.
    if (r.RepeatState == RepeatSettings::Stopped)
        r.RepeatNumber = 0;
    running_ = false;
}

std::optional<int32_t> RepeatScreen::Measure() {
    RepeatSettings& r = settings_;
    AppState& state = services_.state;
    // RepeatState is already Running (RunSeries): a Stop clicked while events run here counts.
    services_.clock.letEventsRun();
    // At MaxNumber the number stays where it is, so each further count rewrites the last row.
    r.RepeatNumber = std::min(r.RepeatNumber + 1, RepeatSettings::MaxNumber);
    r.RepeatCount = r.RepeatNumber;
    while (table_.RowCount() <= r.RepeatNumber)
        table_.AppendRow(); // an empty row always follows the current one
    const int row = r.RepeatNumber;
    r.RepeatStartTime = services_.clock.now();
    RepeatTable::Row cells;
    cells[0] = QString::number(row);
    cells[1] = r.RepeatStartTime.toString(TimeFormat);
    table_.SetRow(row, cells); // the old values of a reused row do not stay beside the new time

    state.mca.CountTime = r.RepeatCountTime;
    // Count returns only when the count ends, and shows the readings through target_ while it
    // runs.
    const CountOutcome outcome = cycle_.Count(target_);
    std::optional<int32_t> total;
    // Only a count that ran and was read has values; anything else leaves its value fields empty
    // rather than show the previous count's figures as this one's.
    if (outcome.end == CountOutcome::End::Completed && outcome.finalRead) {
        const CountReading& read = *outcome.finalRead;
        const McaCommands& instrument = cycle_.instrument();
        // RepeatedCounts also takes the row number. Its result, not the raw reading, goes to the
        // table and to the STOP test.
        const int32_t windowCounts = instrument.RepeatedCounts(read.PeakWindowCounts(), row);
        const int32_t totalCounts = instrument.RepeatedCounts(read.TotalCounts, row);
        cells[2] = QString::number(windowCounts);
        cells[3] = QString::number(totalCounts);
        cells[4] = NumberText::Format(read.LiveTime, QStringLiteral("#0.0"));
        total = totalCounts;
    }
    table_.SetRow(row, cells);
    if (row >= FirstScrolledMeasurement)
        view_.ScrollTableTo(row - RowsAboveCurrent);

    QString error;
    // A failed log write only shows a status message and the series goes on. AppendLine leaves the
    // log as it was.
    if (!RepeatFiles::AppendLine(services_.path(RepeatFiles::LogFileName), RepeatTable::Line(cells),
                                 &error))
        services_.status.ShowStatusMessage(
            QStringLiteral("Zápis do souboru TEMP.CSV se nezdařil ! (%1)").arg(error), 2);
    return total;
}

void RepeatScreen::WaitForTimer(int32_t seconds) {
    RepeatSettings& r = settings_;
    // Seconds become milliseconds clamped to 0..INT32_MAX, the LongTimer's range, so a 3-hour wait
    // is 10,800,000 ms.
    const qint64 ms = std::clamp<qint64>(qint64(seconds) * 1000, 0, INT32_MAX);
    waitT_.setInterval(int32_t(ms));
    waitT_.setEnabled(true);
    r.WaitPending = true;
    int32_t elapsed = 0;
    // The countdown drops by one second per pass and is for display only. The wait ends when the
    // timer fires and clears WaitPending, on Stop or Interrupt, or after one pass when seconds is
    // 0 or less.
    for (;;) {
        services_.clock.letEventsRun();
        view_.SetStatusLabel(2, QStringLiteral("Čekám : ") +
                                    NumberText::Format(seconds - elapsed, QStringLiteral("#0")) +
                                    QStringLiteral(" [s]"));
        services_.clock.waitSeconds(1);
        ++elapsed;
        if (!r.WaitPending || r.RepeatState == RepeatSettings::Stopped ||
            r.RepeatState == RepeatSettings::Interrupted || seconds <= 0)
            break;
    }
    // Disabling takes the timer out of the registry until the next wait enables it again.
    waitT_.setEnabled(false);
}

void RepeatScreen::StopMeasurement() {
    // A stop request: it only means something while a series runs.
    if (running_)
        settings_.RepeatState = RepeatSettings::Stopped;
}

void RepeatScreen::InterruptMeasurement() {
    if (!running_)
        return;
    // Only the state and the pause time change. The running series notices the state at its next
    // check in the count or the wait.
    settings_.RepeatState = RepeatSettings::Interrupted;
    settings_.RepeatPauseTime = services_.clock.now();
}

void RepeatScreen::ReturnClicked() {
    if (running_)
        return;
    // An interrupted series is only hidden, so its state and times stay for a resume. Any other
    // return resets to Idle and closes the screen.
    if (settings_.RepeatState == RepeatSettings::Interrupted) {
        view_.HideScreen();
        return;
    }
    settings_.RepeatState = RepeatSettings::Idle;
    view_.CloseScreen();
}

QString RepeatScreen::ProposedFileName(const QString& nuclide, const QDateTime& now) {
    // A nuclide named Cs137 gives D_Cs137_ followed by ten digits for day, month, year, hour and
    // minute.
    return QStringLiteral("D_") + nuclide + u'_' + now.toString(QStringLiteral("ddMMyyHHmm"));
}

void RepeatScreen::SaveData() {
    const QString folder = DataFolder();
    // The data folder is created if it is missing, so the dialog can open in it.
    QDir().mkpath(folder);
    FileRequest request;
    request.title = QStringLiteral("Uložení dat do souboru");
    request.folder = folder;
    request.filter = FileFilter;
    request.proposedName = ProposedFileName(view_.NuclideText(), services_.clock.now());
    QString path = services_.dialogs.SaveFileName(request);
    if (path.isEmpty())
        return;
    // A name without a suffix gets .CSV, and a name with any suffix keeps its own.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".CSV");
    if (QFileInfo::exists(path) &&
        !services_.dialogs.AskYesNo(
            QuestionTitle,
            QStringLiteral("Soubor s tímto jménem již existuje. Chcete jej přepsat ?")))
        return;
    QString error;
    if (!RepeatFiles::WriteWhole(path, RepeatFiles::TableContent(table_.Lines()), &error))
        services_.dialogs.MessageBox(MessageIcon::Error, error);
}

void RepeatScreen::ClearData() {
    if (running_)
        return;
    if (settings_.RepeatCount > 0 &&
        !services_.dialogs.AskYesNo(QuestionTitle,
                                    QStringLiteral("Tabulka obsahuje data. Chcete je vymazat ?")))
        return;
    SetupRepeatTable();
    settings_.RepeatNumber = 0;
    settings_.RepeatCount = 0;
    settings_.RepeatState = RepeatSettings::Idle;
    // The running log is removed too, so TEMP.CSV starts over with the next series.
    const QString log = services_.path(RepeatFiles::LogFileName);
    if (QFileInfo::exists(log))
        QFile::remove(log);
}

void RepeatScreen::LoadData() {
    if (running_)
        return;
    const QString folder = DataFolder();
    QDir().mkpath(folder);
    FileRequest request;
    request.title = QStringLiteral("Načtení naměřených dat");
    request.folder = folder;
    request.filter = FileFilter;
    const QString path = services_.dialogs.OpenFileName(request);
    if (path.isEmpty())
        return; // cancelled: nothing is read
    // The table is neither cleared nor enlarged: lines beyond its last row are not read. A file
    // that is not a table of this screen changes nothing.
    const RepeatFiles::TableRead file = RepeatFiles::ReadTable(path, table_.RowCount());
    if (!file.ok) {
        services_.dialogs.MessageBox(MessageIcon::Error, file.error);
        return;
    }
    // Rows are set from row 1 in file order: a file of 3 lines fills rows 1 to 3 and leaves the
    // other rows as they were.
    const int shown = int(file.rows.size());
    for (int i = 1; i <= shown; ++i)
        table_.SetRow(i, file.rows[size_t(i - 1)]);
    // A series resumed or started again numbers on after the rows read.
    settings_.RepeatNumber = std::min(shown, RepeatSettings::MaxNumber);
    // Only one line past the last row is looked at, so the message says that lines did not fit
    // without counting them.
    if (file.more)
        services_.dialogs.MessageBox(
            MessageIcon::Information,
            QStringLiteral("Tabulka má %1 řádků; další řádky souboru %2 se do ní nevešly a "
                           "nebyly načteny.")
                .arg(table_.RowCount())
                .arg(QDir::toNativeSeparators(path)));
}

void RepeatScreen::ShowKeyboard() {
    // The keyboard is optional; focus goes to the count-time field either way.
    if (host_.LaunchSystemKeyboard)
        host_.LaunchSystemKeyboard();
    view_.FocusField(0);
}

void RepeatScreen::FieldDoubleClicked(int index) {
    if (host_.LaunchSystemKeyboard)
        host_.LaunchSystemKeyboard();
    // The double-clicked field gets the focus after the keyboard, if there is one, has been
    // started.
    view_.FocusField(index);
}
