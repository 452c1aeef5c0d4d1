#include "shell/ui/Application.h"

#include "core/Clock.h"
#include "core/RealClock.h"
#include "records/AuditTrail.h"
#include "shell/DataTables.h"
#include "shell/LogindPower.h"
#include "shell/PinStore.h"
#include "shell/ui/LoginDialog.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Splash.h"
#include "shell/ui/WidgetDialogs.h"
#include "ui/Beep.h"
#include "ui/Screen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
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
    if (auto* widgetDialogs = dynamic_cast<WidgetDialogs*>(dialogs_.get()))
        widgetDialogs->setOwner(mainWindow_.get());
    registerShellCommands();
    if (options.wireSubsystems)
        subsystems_ = options.wireSubsystems(*this);
}

Application::~Application() = default;

void Application::EndProgram() {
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
    std::fflush(nullptr);
    std::_Exit(0);
}

void Application::step(const QString& name, const std::function<void()>& hook) {
    trace_.push_back(name);
    if (hook)
        hook();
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
    ShellState& shell = state_.shell;
    // 1. The build's instrument was chosen when the subsystems were wired in.

    // 2. Repeated-measurement settings.
    state_.repeat = RepeatSettings{};
    step(QStringLiteral("ReadRepeatConfig"), hooks_.ReadRepeatConfig);

    // 3. Splash.
    splash_ = std::make_unique<Splash>(*clock_);
    QObject::connect(splash_.get(), &Splash::timerFired, [this] { onSplashTimer(); });
    splash_->start();
    trace_.push_back(QStringLiteral("Splash"));

    // 4. Folder of exported spectra.
    const QString spectra = services_->path(QStringLiteral("SPEKTRA"));
    if (!QFileInfo(spectra).isDir() && !QDir().mkpath(spectra)) {
        dialogs_->MessageBox(MessageIcon::Error,
                             QStringLiteral("Složku SPEKTRA nelze vytvořit (%1).\r\n"
                                            "Spektra nebude možné uložit.")
                                 .arg(QDir::toNativeSeparators(spectra)));
    }

    // 5. Defaults.
    state_.mca.ActiveMca = 1;
    state_.plot.LogScale = 0;
    state_.plot.EnergyAxis = 0;
    state_.plot.PlotMax = 100;
    state_.instrument.ChannelCount = InstrumentState::Channels;
    state_.plot.CursorChannel = 512;
    shell.CurrentUserName = QStringLiteral("Neznamy");
    shell.CurrentUserIndex = 0;
    state_.mca.CountTime = 10;
    state_.mca.BackgroundTime = 10;
    state_.mca.HighVoltage[1] = state_.mca.HighVoltage[2] = 0;
    state_.service.ServiceEditing = 0;
    state_.keyboard.CapsOn = -1;

    // 6. Method names.
    state_.MethodNames = QStringList(14, QStringLiteral("?"));
    step(QStringLiteral("FillMethodNames"), hooks_.FillMethodNames);

    // 7. The shown spectrum, 0..ChannelCount.
    state_.instrument.ShownSpectrum.assign(size_t(state_.instrument.ChannelCount) + 1, 0);

    // 8-10. Databases.
    shell.KitDbPath = services_->path(QStringLiteral("kit.mdb"));
    shell.ResultsDbPath = services_->path(QStringLiteral("Results.mdb"));
    step(QStringLiteral("CreateDatabases"), hooks_.CreateDatabases);

    // 11. Main window.
    MainWindow& w = *mainWindow_;
    w.show();
    if (splash_ && splash_->isVisible())
        splash_->raise(); // the splash stays above the main window until its timer fires
    trace_.push_back(QStringLiteral("MainWindow"));

    // 12-15. Kit register.
    step(QStringLiteral("LoadKitGrid"), hooks_.LoadKitGrid);
    step(QStringLiteral("KitRegisterStartUp"), hooks_.KitRegisterStartUp);
    w.userNameBox()->setText(shell.CurrentUserName);

    // 16.
    state_.kits.ActiveKitField = 0;
    state_.instrument.McaState = 0;

    // 17-20. Instrument configuration, normalised and written back.
    step(QStringLiteral("ReadMcaConfig"), hooks_.ReadMcaConfig);
    step(QStringLiteral("FillServiceFields"), hooks_.FillServiceFields);
    if (state_.mca.Fwhm < 1)
        state_.mca.Fwhm = 50;
    if (state_.mca.ActiveMca < 1)
        state_.mca.ActiveMca = 1;
    if (state_.mca.ActiveMca == 1)
        w.mcaSwitch()->setText(QStringLiteral("MCA-1"));
    else if (state_.mca.ActiveMca == 2)
        w.mcaSwitch()->setText(QStringLiteral("MCA-2"));
    step(QStringLiteral("WriteMcaConfig"), hooks_.WriteMcaConfig);

    // 21.
    state_.instrument.McaConnected = 0;

    // 22-24. User and nuclide tables.
    readTables();
    step(QStringLiteral("NuclidesLoaded"), hooks_.NuclidesLoaded);

    // 25-26. Kit register in list mode, grid focused.
    w.panel(MainWindow::Panel::Hlavni)->show();
    w.panel(MainWindow::Panel::Graf_P)->hide();
    w.panel(MainWindow::Panel::Mer_P)->hide();
    step(QStringLiteral("KitRegisterListMode"), hooks_.KitRegisterListMode);

    // 27-28. Wait for the worker to acknowledge the instrument warning, which the splash's timer
    // shows.
    readyForWarning_ = true;
    trace_.push_back(QStringLiteral("WaitForWarning"));
    if (warningDue_)
        showInstrumentWarning();
    clock_->waitUntil([this] { return warningShown_; });
    dialogs_->WaitForModelessAnswer(*clock_);

    // 29. Connect to the instrument.
    step(QStringLiteral("ConnectMca"), hooks_.ConnectMca);
}

void Application::readTables() {
    ShellState& shell = state_.shell;
    const DataTables::UserTable users =
        DataTables::ReadUserTable(services_->path(QStringLiteral("uzivatel.txt")));
    shell.Users = users.users;
    trace_.push_back(QStringLiteral("ReadUsers"));
    if (!users.problem.isEmpty())
        dialogs_->MessageBox(MessageIcon::Error, users.problem);

    const DataTables::NuclideTable nuclides =
        DataTables::ReadNuclideTable(services_->path(QStringLiteral("NUKLIDY.DAT")));
    shell.Nuclides = nuclides.nuclides;
    trace_.push_back(QStringLiteral("ReadNuclides"));
    if (!nuclides.problem.isEmpty())
        dialogs_->MessageBox(MessageIcon::Error, nuclides.problem);

    QString problem;
    if (!pins_->load(&problem))
        dialogs_->MessageBox(MessageIcon::Error, problem);
}

void Application::onSplashTimer() {
    if (splash_)
        splash_->close();
    // The warning is shown only once start-up waits for it, so that its answer cannot be lost.
    if (readyForWarning_)
        showInstrumentWarning();
    else
        warningDue_ = true;
}

void Application::showInstrumentWarning() {
    warningDue_ = false;
    PromptSpec promptSpec = PromptSpec::Notice(
        QStringLiteral("Upozornění"),
        QStringLiteral("\r\nJe navolena trasa MCA- %1\r\n zkontrolujte připojený detektor !")
            .arg(state_.mca.ActiveMca));
    promptSpec.background = Screen::LightRed;
    dialogs_->PromptModeless(promptSpec);
    warningShown_ = true;
    state_.instrument.McaState = 0;
    trace_.push_back(QStringLiteral("InstrumentWarning"));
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
    if (hooks_.UpgradeDatabases)
        hooks_.UpgradeDatabases();
    const QString manual = services_->path(QStringLiteral("MANUAL.chm"));
    if (QFileInfo::exists(manual) && QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        return;
    if (hooks_.Beep)
        hooks_.Beep(200, 100);
}

void Application::Login() {
    MainWindow& w = *mainWindow_;
    ShellState& shell = state_.shell;
    QLineEdit* text2 = w.userNameBox();
    auto finish = [&] {
        Screen::SetBackground(text2, Screen::LightGreen);
        w.panel(MainWindow::Panel::klav)->hide();
        w.SetToolbarEnabled(1);
        w.panel(MainWindow::Panel::Hlavni)->show();
        text2->setReadOnly(true);
        state_.kits.ActiveKitField = 0;
    };
    if (loginOpen_) {
        finish();
        return;
    }
    loginOpen_ = true;
    Screen::SetBackground(text2, Screen::Yellow);
    w.panel(MainWindow::Panel::Hlavni)->hide();
    w.panel(MainWindow::Panel::Mer_P)->hide();
    w.panel(MainWindow::Panel::Graf_P)->hide();
    w.panel(MainWindow::Panel::klav)->hide();
    w.SetToolbarEnabled(1);

    std::optional<int> chosen;
    if (hooks_.RunLoginDialog) {
        chosen = hooks_.RunLoginDialog();
    } else {
        LoginDialog dialog(shell, *pins_, *dialogs_, &w);
        dialog.onWrongPin = [this](const QString& name) {
            if (hooks_.Audit)
                hooks_.Audit(AuditAction::LoginFailed, name, QString());
        };
        // Centred on the main window, but never over the user-name box: its yellow shows that
        // a login is in progress.
        Screen::CentreOver(&dialog, &w);
        const int belowBox = text2->mapToGlobal(QPoint(0, text2->height())).y() + 8;
        dialog.move(dialog.x(), std::max(dialog.y(), belowBox));
        if (dialog.exec() == 1)
            chosen = dialog.chosenPosition();
    }
    loginOpen_ = false;
    const bool loggedIn = chosen && *chosen >= 0 && *chosen < shell.UserCount();
    // Logging in replaces the user: the one before is logged out first, under his own name.
    if (loggedIn && hooks_.Audit && shell.CurrentUserIndex != 0)
        hooks_.Audit(AuditAction::Logout, shell.CurrentUserName, QString());
    if (loggedIn) {
        text2->setText(shell.Users[size_t(*chosen)].Name);
        shell.CurrentUserIndex = int16_t(*chosen + 1);
    }
    finish();
    shell.CurrentUserName = text2->text();
    if (loggedIn && hooks_.Audit)
        hooks_.Audit(AuditAction::Login, shell.CurrentUserName, QString());
}

void Application::ShowResults() {
    MainWindow& w = *mainWindow_;
    w.panel(MainWindow::Panel::klav)->hide();
    w.SetToolbarEnabled(1);
    if (hooks_.LoadTodaysResults)
        hooks_.LoadTodaysResults();
    QFrame* list = w.panel(MainWindow::Panel::Vys_list);
    list->move(Screen::Twips(120), Screen::Twips(960));
    list->show();
}
