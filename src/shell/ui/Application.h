#pragma once

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "shell/SystemPower.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MainWindow;
class PinStore;
class Splash;

// The other subsystems, as the composition root (app/Subsystems) wires them into the main window
// and the hooks. The application keeps them until after the main window that shows them is gone.
class WiredSubsystems {
public:
    virtual ~WiredSubsystems() = default;
};

// Steps of start-up and commands that other subsystems carry out. Each does nothing until the
// subsystem that owns it is wired in.
struct ShellHooks {
    std::function<void()> ReadRepeatConfig; // OPAK.CFG
    std::function<void()> FillMethodNames;  // method names 0..13
    std::function<void()> CreateDatabases;  // kit.mdb and Results.mdb, created and upgraded
    std::function<void()> UpgradeDatabases; // also run by help
    std::function<void()> LoadKitGrid;
    std::function<void()> KitRegisterStartUp; // method list, buttons, fields of the register
    std::function<void()> ReadMcaConfig;
    std::function<void()> FillServiceFields;
    std::function<void()> WriteMcaConfig;
    std::function<void()> NuclidesLoaded; // fill the nuclide lists, select the first
    std::function<void()> KitRegisterListMode;
    std::function<void()> ShowKitRegister; // "Měření kitu": Hlavni in the mode it was left in
    std::function<void()> ReturnFromMeasurement; // "Storno" of the measurement panel
    std::function<void()> ConnectMca;
    std::function<void()> LoadTodaysResults;
    std::function<void()> CloseDatabases; // at the end of the program
    std::function<void(int, int)> Beep;   // frequency (Hz), length (ms)
    // Runs the login dialog modally; returns the chosen position (0-based) after "Ok", nothing
    // after "Storno".
    std::function<std::optional<int>()> RunLoginDialog;
    // An entry in the audit trail of logins (action as AuditAction names it, object, details).
    std::function<void(const QString&, const QString&, const QString&)> Audit;
};

// The application object: owns the state, the clock, the dialogs, the main window and the PINs;
// runs the start-up sequence and the shell's own commands.
class Application {
public:
    struct Options {
        QString programFolder;
        std::unique_ptr<Clock> clock;                          // default: real time
        std::function<std::unique_ptr<Dialogs>()> makeDialogs; // default: widgets
        bool fastPinHashing = false;                           // tests only
        // Wires in the instrument link, databases and screens of the other subsystems once the
        // main window exists; a shell test leaves it empty and sets the hooks itself.
        std::function<std::unique_ptr<WiredSubsystems>(Application&)> wireSubsystems;
        std::unique_ptr<SystemPower> systemPower; // default: the system's power-off (logind)
        std::function<void()> endProgram;         // default: EndProgramNow
    };

    explicit Application(Options options);
    ~Application();

    // Start-up, from the repeated measurement's settings to the instrument connection.
    void StartUp();

    AppState& state() { return state_; }
    Clock& clock() { return *clock_; }
    Dialogs& dialogs() { return *dialogs_; }
    Services& services() { return *services_; }
    MainWindow& mainWindow() { return *mainWindow_; }
    PinStore& pins() { return *pins_; }
    ShellHooks& hooks() { return hooks_; }
    WiredSubsystems* subsystems() { return subsystems_.get(); }
    SystemPower& systemPower() { return *systemPower_; }
    // The last step of the exit sequence: the program ends at once.
    void EndProgram();
    Splash* splash() const { return splash_.get(); }
    // Names of the start-up steps in the order they ran (for the start-up's own checks).
    const std::vector<QString>& trace() const { return trace_; }

    // Shell commands of the dispatcher.
    void ShowKitMeasurement();     // Command::KitMeasurement
    void CancelMeasurementPanel(); // Command::MeasurementCancel
    void Help();                   // Command::Help
    void Login();                  // Command::Login
    void ShowResults();            // Command::Results

private:
    void step(const QString& name, const std::function<void()>& hook);
    void onSplashTimer();
    void showInstrumentWarning();
    void readTables();
    void registerShellCommands();
    [[noreturn]] void EndProgramNow();

    AppState state_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<StatusLine> statusProxy_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<PinStore> pins_;
    std::unique_ptr<SystemPower> systemPower_;
    std::function<void()> endProgram_;
    std::unique_ptr<WiredSubsystems> subsystems_; // destroyed after the main window showing them
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<Splash> splash_;
    ShellHooks hooks_;
    std::vector<QString> trace_;
    bool readyForWarning_ = false; // start-up waits for the warning (step 27)
    bool warningDue_ = false;      // the splash's timer fired before that
    bool warningShown_ = false;
    bool loginOpen_ = false;
};
