#pragma once

#include "repeat/LongTimer.h"
#include "repeat/RepeatCountTarget.h"
#include "repeat/RepeatTable.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

struct Services;
struct RepeatSettings;
class AcquisitionCycle;
class AcquisitionView;
class RepeatView;
class TimerStuff;

// What the repeated measurement needs of the rest of the program: the service screen's nuclide
// list Combo2 (how many entries it holds, and selecting one, which redraws the service plot) and
// the desktop's on-screen keyboard.
struct RepeatHost {
    std::function<int()> ServiceNuclideCount;
    std::function<void(int)> SelectServiceNuclide;
    std::function<void()> LaunchSystemKeyboard;
};

// The commands of the repeated-measurement screen Frm_opak: a series of counts of one sample, each
// count one numbered row of the table and one line of TEMP.CSV, with a wait between the counts;
// stopped, interrupted and resumed on schedule, or ended when the count rate falls to the STOP
// rate. The whole series runs inside the click on "Start měření" and lets events run, so "Stop
// měření" and "Přerušení měření" are handled while it runs. Lives as long as the screen; the
// settings and the series state live in AppState::repeat for the whole run.
class RepeatScreen {
public:
    // jcbutton1(0..7)
    enum Button {
        Return = 0,
        StartButton = 1,
        StopButton = 2,
        SaveButton = 3,
        ClearButton = 4,
        InterruptButton = 5,
        KeyboardButton = 6,
        LoadButton = 7,
    };
    enum class Phase { Busy, Series, Free };

    static inline const QString TimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    static inline const QString FileFilter = QStringLiteral("CSV Files (*.CSV *.csv)");

    RepeatScreen(Services& services, AcquisitionCycle& cycle, AcquisitionView& service,
                 RepeatView& view, TimerStuff& timers, RepeatHost host);
    RepeatScreen(const RepeatScreen&) = delete;
    RepeatScreen& operator=(const RepeatScreen&) = delete;

    // The screen set up afresh: fields, Combo1 and, in Idle, a fresh table.
    void Open();

    void Clicked(int button);
    void StartMeasurement();
    void StopMeasurement();
    void InterruptMeasurement();
    void ReturnClicked();
    void SaveData();
    void ClearData();
    void LoadData();
    void ShowKeyboard();
    void FieldDoubleClicked(int index);
    // Combo1: the same list position is selected on the service screen.
    void NuclideChosen(int index);

    bool SeriesRunning() const { return running_; }
    RepeatTable& table() { return table_; }
    LongTimer& WaitT() { return waitT_; }

    // The proposed name of a saved table: "D_" + the nuclide + "_" + ddMMyyHHmm.
    static QString ProposedFileName(const QString& nuclide, const QDateTime& now);
    // The waiting phase before the next count when a series interrupted at pause is resumed at
    // resume: w >= 0 waits w seconds first; w < 0 counts at once and then waits |w| seconds.
    static int32_t ResumeWait(const QDateTime& start, const QDateTime& pause,
                              const QDateTime& resume, int32_t countTime, int32_t waitSeconds);
    // Seconds of the time-of-day part of the interval from a to b (modulo 24 hours).
    static int32_t DaySeconds(const QDateTime& a, const QDateTime& b);

    static inline const QString ZeroCountTime =
        QStringLiteral("Čas měření musí být alespoň 1 s.\r\nMěření nebylo spuštěno.");

private:
    void SetupRepeatTable();
    void SetRepeatButtons(Phase phase);
    bool ReadFields();
    int32_t FullWaitSeconds() const;
    void RunSeries(bool waitFirst);
    // One measurement (count, row, log line); the count's total, or nothing when the count could
    // not be started or read.
    std::optional<int32_t> Measure();
    void WaitForTimer(int32_t seconds);
    QString DataFolder() const;

    Services& services_;
    RepeatSettings& settings_;
    AcquisitionCycle& cycle_;
    RepeatView& view_;
    RepeatHost host_;
    RepeatTable table_;
    LongTimer waitT_;
    RepeatCountTarget target_;
    int nuclideIndex_ = 0;
    bool running_ = false;
};
