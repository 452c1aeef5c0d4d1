/*
 * Builds and owns the objects the shell runs on: the clock, the dialogs, a status line, the PIN
 * store, the power switch, the hidden main window, the start-up sequence and the login flow.
 * Options can replace most of these, and the defaults are used when none is given. Application
 * itself implements StartUpView and LoginView, so StartUpSequence and LoginFlow change the screen
 * through its methods. The main-window commands are routed to its methods. Subsystems are wired
 * last, once every object they may need exists.
 */
#include "shell/ui/Application.h"

#include "core/AuditAction.h"
#include "core/Clock.h"
#include "core/RealClock.h"
#include "shell/LoginFlow.h"
#include "shell/LogindPower.h"
#include "shell/PinStore.h"
#include "shell/StartUpSequence.h"
#include "shell/ui/LoginDialog.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Splash.h"
#include "shell/ui/WidgetDialogs.h"
#include "ui/Beep.h"
#include "ui/Screen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The status line exists only once the main window does; messages before that are dropped.
class StatusProxy final : public StatusLine {
public:
    // The proxy keeps a reference to the unique_ptr itself, not to a window. It therefore works
    // even though mainWindow_ is still empty when the proxy is made.
    explicit StatusProxy(std::unique_ptr<MainWindow>& window) : window_(window) {}
    void ShowStatusMessage(const QString& text, int seconds) override {
        if (window_)
            window_->ShowStatusMessage(text, seconds);
    }

private:
    std::unique_ptr<MainWindow>& window_;
};

} // namespace

Application::Application(Options options) {
    clock_ = options.clock ? std::move(options.clock) : std::make_unique<RealClock>();
    if (options.makeDialogs)
        dialogs_ = options.makeDialogs();
    else
        dialogs_ = std::make_unique<WidgetDialogs>();
    // This proxy is created before mainWindow_ is filled; messages sent through it are dropped
    // until the window exists.
    statusProxy_ = std::make_unique<StatusProxy>(mainWindow_);
    services_ = std::unique_ptr<Services>(
        new Services{state_, *clock_, *dialogs_, *statusProxy_, options.programFolder});
    pins_ = std::make_unique<PinStore>(services_->path(QStringLiteral("uzivatel.pin")), *clock_,
                                       options.fastPinHashing ? PinStore::Strength::Fast
                                                              : PinStore::Strength::Interactive);
    hooks_.Beep = [](int hz, int ms) { ::Beep(hz, ms); };
    systemPower_ =
        options.systemPower ? std::move(options.systemPower) : std::make_unique<LogindPower>();
    endProgram_ = std::move(options.endProgram);

    // The main window is built here (hidden) so that subsystems can be wired into its panels
    // before start-up shows it.
    mainWindow_ = std::make_unique<MainWindow>(state_, *clock_, *dialogs_);
    // Only the built-in widget dialogs are given the main window as owner; dialogs supplied
    // through Options are left as they are.
    if (auto* widgetDialogs = dynamic_cast<WidgetDialogs*>(dialogs_.get()))
        widgetDialogs->setOwner(mainWindow_.get());
    registerShellCommands();
    startUp_ = std::make_unique<StartUpSequence>(*services_, hooks_, *pins_,
                                                 static_cast<StartUpView&>(*this));
    // The casts pick the interface each object talks to, since Application implements both views.
    login_ = std::make_unique<LoginFlow>(state_, hooks_, static_cast<LoginView&>(*this));
    // Wiring comes last, so a subsystem can use the window, the services and the hooks, and can
    // fill in its hooks before StartUp runs.
    if (options.wireSubsystems)
        subsystems_ = options.wireSubsystems(*this);
}

Application::~Application() = default;

void Application::EndProgram() {
    // A supplied endProgram replaces the real exit, for example to record the request instead of
    // ending the process.
    if (endProgram_)
        endProgram_();
    else
        EndProgramNow();
}

void Application::EndProgramNow() {
    // The databases are closed so that their journals go back into the files; then the process
    // ends at once. No window event is handled any more, not even by a wait further down the
    // stack (start-up's or the MCA switch's wait for the warning's "Ok"); every kit and result
    // was committed when it was stored, and MCA.CFG has just been replaced.
    if (hooks_.CloseDatabases)
        hooks_.CloseDatabases();
    // std::_Exit skips destructors, atexit handlers and the flushing of C streams, so every open
    // stream is flushed here by hand first.
    std::fflush(nullptr);
    std::_Exit(0);
}

void Application::registerShellCommands() {
    MainWindow& w = *mainWindow_;
    w.setCommand(Command::KitMeasurement, [this] { ShowKitMeasurement(); });
    w.setCommand(Command::MeasurementCancel, [this] { CancelMeasurementPanel(); });
    w.setCommand(Command::Help, [this] { Help(); });
    w.setCommand(Command::Login, [this] { Login(); });
    w.setCommand(Command::Results, [this] { ShowResults(); });
}

void Application::StartUp() {
    startUp_->Run();
}

const std::vector<QString>& Application::trace() const {
    return startUp_->trace();
}

void Application::ShowSplash() {
    splash_ = std::make_unique<Splash>(*clock_);
    // The splash's timer is the only way SplashEnded is reached, and SplashEnded closes the splash
    // and may show the instrument warning.
    QObject::connect(splash_.get(), &Splash::timerFired, [this] { startUp_->SplashEnded(); });
    splash_->start();
}

void Application::CloseSplash() {
    if (splash_)
        splash_->close();
}

void Application::ShowMainWindow() {
    mainWindow_->show();
    // The splash is raised only while it is still visible; once its timer has fired, the main
    // window stays in front.
    if (splash_ && splash_->isVisible())
        splash_->raise(); // the splash stays above the main window until its timer fires
}

void Application::ShowUserName(const QString& name) {
    mainWindow_->userNameBox()->setText(name);
}

void Application::ShowMcaSwitchCaption(const QString& caption) {
    mainWindow_->mcaSwitch()->setText(caption);
}

void Application::ShowKitRegisterPanel() {
    MainWindow& w = *mainWindow_;
    w.panel(MainWindow::Panel::Hlavni)->show();
    w.panel(MainWindow::Panel::Graf_P)->hide();
    w.panel(MainWindow::Panel::Mer_P)->hide();
}

void Application::ShowKitMeasurement() {
    MainWindow& w = *mainWindow_;
    w.panel(MainWindow::Panel::Vys_list)->hide();
    w.panel(MainWindow::Panel::Graf_P)->hide();
    w.panel(MainWindow::Panel::Mer_P)->hide();
    w.panel(MainWindow::Panel::klav)->hide();
    w.panel(MainWindow::Panel::Hlavni)->show();
    if (hooks_.ShowKitRegister)
        hooks_.ShowKitRegister();
    w.SetToolbarEnabled(1);
}

void Application::CancelMeasurementPanel() {
    MainWindow& w = *mainWindow_;
    w.panel(MainWindow::Panel::Mer_P)->hide();
    w.panel(MainWindow::Panel::Hlavni)->show();
    if (hooks_.ReturnFromMeasurement)
        hooks_.ReturnFromMeasurement(); // the register puts its own fields and captions back
}

void Application::Help() {
    // The databases are upgraded on every Help, whether or not a manual is found. The fallbacks
    // follow in order: MANUAL.chm when it exists and opens, then the program's own manual, and
    // otherwise a 200 Hz beep of 100 ms.
    if (hooks_.UpgradeDatabases)
        hooks_.UpgradeDatabases();
    const QString manual = services_->path(QStringLiteral("MANUAL.chm"));
    if (QFileInfo::exists(manual) && QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        return;
    if (hooks_.ShowManual && hooks_.ShowManual())
        return;
    if (hooks_.Beep)
        hooks_.Beep(200, 100);
}

void Application::Login() {
    login_->Login();
}

void Application::ShowLoginOpen() {
    MainWindow& w = *mainWindow_;
    Screen::SetBackground(w.userNameBox(), Screen::Yellow);
    w.panel(MainWindow::Panel::Hlavni)->hide();
    w.panel(MainWindow::Panel::Mer_P)->hide();
    w.panel(MainWindow::Panel::Graf_P)->hide();
    w.panel(MainWindow::Panel::klav)->hide();
    w.SetToolbarEnabled(1);
}

void Application::ShowLoginClosed() {
    MainWindow& w = *mainWindow_;
    QLineEdit* text2 = w.userNameBox();
    Screen::SetBackground(text2, Screen::LightGreen);
    w.panel(MainWindow::Panel::klav)->hide();
    w.SetToolbarEnabled(1);
    w.panel(MainWindow::Panel::Hlavni)->show();
    text2->setReadOnly(true);
}

std::optional<int> Application::RunLoginDialog() {
    if (hooks_.RunLoginDialog)
        return hooks_.RunLoginDialog();
    MainWindow& w = *mainWindow_;
    QLineEdit* text2 = w.userNameBox();
    LoginDialog dialog(state_.shell, *pins_, *dialogs_, &w);
    dialog.onWrongPin = [this](const QString& name) {
        if (hooks_.Audit)
            hooks_.Audit(AuditAction::LoginFailed, name, QString());
    };
    // Centred on the main window, but never over the user-name box: its yellow shows that a login
    // is in progress.
    Screen::CentreOver(&dialog, &w);
    // The dialog's top is kept at least 8 px below the user-name box. Example: a box whose bottom
    // is at global y 72 gives belowBox 80. A dialog centred at y 30 is then moved down to 80,
    // while one centred at y 200 stays where it is.
    const int belowBox = text2->mapToGlobal(QPoint(0, text2->height())).y() + 8;
    dialog.move(dialog.x(), std::max(dialog.y(), belowBox));
    // 1 is QDialog::Accepted ("Ok"); any other result, such as "Storno", returns no position.
    if (dialog.exec() != 1)
        return std::nullopt;
    return dialog.chosenPosition();
}

void Application::ShowResults() {
    MainWindow& w = *mainWindow_;
    w.panel(MainWindow::Panel::klav)->hide();
    w.SetToolbarEnabled(1);
    if (hooks_.LoadTodaysResults)
        hooks_.LoadTodaysResults();
    QFrame* list = w.panel(MainWindow::Panel::Vys_list);
    // The list is moved to the same fixed position each time it is shown.
    list->move(Screen::Twips(120), Screen::Twips(960));
    list->show();
}
