#pragma once

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "shell/LoginView.h"
#include "shell/ShellHooks.h"
#include "shell/StartUpView.h"
#include "shell/SystemPower.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LoginFlow;
class MainWindow;
class PinStore;
class Splash;
class StartUpSequence;

// The other subsystems, as the composition root (app/Subsystems) wires them into the main window
// and the hooks. The application keeps them until after the main window that shows them is gone.
class WiredSubsystems {
public:
    virtual ~WiredSubsystems() = default;
};

// The application object: owns the state, the clock, the dialogs, the main window and the PINs,
// builds the shell's widgets and wires them to the start-up sequence, the login and the shell's
// own commands, whose screens it is.
class Application final : private StartUpView, private LoginView {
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
    ~Application() override;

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
    const std::vector<QString>& trace() const;

    // Shell commands of the dispatcher.
    void ShowKitMeasurement();     // Command::KitMeasurement
    void CancelMeasurementPanel(); // Command::MeasurementCancel
    void Help();                   // Command::Help
    void Login();                  // Command::Login
    void ShowResults();            // Command::Results

private:
    void registerShellCommands();
    [[noreturn]] void EndProgramNow();

    // StartUpView
    void ShowSplash() override;
    void CloseSplash() override;
    void ShowMainWindow() override;
    void ShowUserName(const QString& name) override;
    void ShowMcaSwitchCaption(const QString& caption) override;
    void ShowKitRegisterPanel() override;
    // LoginView
    void ShowLoginOpen() override;
    void ShowLoginClosed() override;
    std::optional<int> RunLoginDialog() override;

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
    std::unique_ptr<StartUpSequence> startUp_;
    std::unique_ptr<LoginFlow> login_;
};
