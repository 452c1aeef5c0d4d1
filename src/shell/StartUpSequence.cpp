/*
 * Runs the program's start-up in a fixed order: it sets defaults in AppState, calls each
 * ShellHooks step through Step, and asks StartUpView for every screen change. ReadTables loads the
 * user and nuclide tables and the PIN file, reports each problem in its own message box and goes
 * on. Run and SplashEnded share the instrument warning through readyForWarning_, warningDue_ and
 * warningShown_: whichever of the two comes second shows it, so the warning never appears before
 * start-up waits for its answer.
 */
#include "shell/StartUpSequence.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "shell/DataTables.h"
#include "shell/PinStore.h"
#include "shell/ShellHooks.h"
#include "shell/StartUpView.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>

StartUpSequence::StartUpSequence(Services& services, ShellHooks& hooks, PinStore& pins,
                                 StartUpView& view)
    : services_(services), hooks_(hooks), pins_(pins), view_(view) {}

// An empty hook is skipped, but its name still goes into the trace. The trace therefore shows the
// order of the steps even when a subsystem is not wired in.
void StartUpSequence::Step(const QString& name, const std::function<void()>& hook) {
    trace_.push_back(name);
    if (hook)
        hook();
}

void StartUpSequence::Run() {
    AppState& state = services_.state;
    ShellState& shell = state.shell;
    // 1. The build's instrument was chosen when the subsystems were wired in.

    // 2. Repeated-measurement settings.
    state.repeat = RepeatSettings{};
    // The settings are reset before the hook runs, so the defaults of RepeatSettings stand when
    // the hook is not wired.
    Step(QStringLiteral("ReadRepeatConfig"), hooks_.ReadRepeatConfig);

    // 3. Splash.
    view_.ShowSplash();
    trace_.push_back(QStringLiteral("Splash"));

    // 4. Folder of exported spectra.
    const QString spectra = services_.path(QStringLiteral("SPEKTRA"));
    // The folder is created only when none is there. A failure is reported, and start-up goes on
    // without the folder.
    if (!QFileInfo(spectra).isDir() && !QDir().mkpath(spectra)) {
        services_.dialogs.MessageBox(MessageIcon::Error,
                                     QStringLiteral("Složku SPEKTRA nelze vytvořit (%1).\r\n"
                                                    "Spektra nebude možné uložit.")
                                         .arg(QDir::toNativeSeparators(spectra)));
    }

    // 5. Defaults.
    state.mca.ActiveMca = 1;
    state.plot.LogScale = 0;
    state.plot.EnergyAxis = 0;
    state.plot.PlotMax = 100;
    state.instrument.ChannelCount = InstrumentState::Channels;
    state.plot.CursorChannel = 512;
    // A placeholder user with index 0 stands until a user is chosen; ShowUserName puts this name
    // in the box after the kit register's steps.
    shell.CurrentUserName = QStringLiteral("Neznamy");
    shell.CurrentUserIndex = 0;
    state.mca.CountTime = 10;
    state.mca.BackgroundTime = 10;
    state.mca.HighVoltage[1] = state.mca.HighVoltage[2] = 0;
    state.service.ServiceEditing = 0;
    state.keyboard.CapsOn = -1;

    // 6. Method names.
    state.MethodNames = QStringList(14, QStringLiteral("?"));
    // MethodNames already holds 14 "?" entries, so indices 0..13 exist even when the hook is not
    // wired or fills only some of them.
    Step(QStringLiteral("FillMethodNames"), hooks_.FillMethodNames);

    // 7. The shown spectrum, 0..ChannelCount.
    state.instrument.ShownSpectrum.assign(size_t(state.instrument.ChannelCount) + 1, 0);

    // 8-10. Databases.
    shell.KitDbPath = services_.path(QStringLiteral("kit.mdb"));
    shell.ResultsDbPath = services_.path(QStringLiteral("Results.mdb"));
    // Both database paths are stored in ShellState before the hook runs, so the hook can take them
    // from there.
    Step(QStringLiteral("CreateDatabases"), hooks_.CreateDatabases);

    // 11. Main window.
    view_.ShowMainWindow();
    trace_.push_back(QStringLiteral("MainWindow"));

    // 12-15. Kit register.
    Step(QStringLiteral("LoadKitGrid"), hooks_.LoadKitGrid);
    Step(QStringLiteral("KitRegisterStartUp"), hooks_.KitRegisterStartUp);
    view_.ShowUserName(shell.CurrentUserName);

    // 16.
    state.kits.ActiveKitField = 0;
    state.instrument.McaState = 0;

    // 17-20. Instrument configuration, normalised and written back.
    Step(QStringLiteral("ReadMcaConfig"), hooks_.ReadMcaConfig);
    Step(QStringLiteral("FillServiceFields"), hooks_.FillServiceFields);
    // The values read from the configuration are corrected before WriteMcaConfig writes them back:
    // a width below 1 becomes 50, and an MCA number below 1 becomes 1. A number above 2 passes
    // unchanged, and the switch then keeps the caption it already had.
    if (state.mca.Fwhm < 1)
        state.mca.Fwhm = 50;
    if (state.mca.ActiveMca < 1)
        state.mca.ActiveMca = 1;
    if (state.mca.ActiveMca == 1)
        view_.ShowMcaSwitchCaption(QStringLiteral("MCA-1"));
    else if (state.mca.ActiveMca == 2)
        view_.ShowMcaSwitchCaption(QStringLiteral("MCA-2"));
    Step(QStringLiteral("WriteMcaConfig"), hooks_.WriteMcaConfig);

    // 21.
    state.instrument.McaConnected = 0;

    // 22-24. User and nuclide tables.
    ReadTables();
    // NuclidesLoaded runs only after ReadTables has put the nuclide table into shell.Nuclides.
    Step(QStringLiteral("NuclidesLoaded"), hooks_.NuclidesLoaded);

    // 25-26. Kit register in list mode, grid focused.
    view_.ShowKitRegisterPanel();
    Step(QStringLiteral("KitRegisterListMode"), hooks_.KitRegisterListMode);

    // 27-28. Wait for the worker to acknowledge the instrument warning, which the splash's timer
    // shows.
    readyForWarning_ = true;
    trace_.push_back(QStringLiteral("WaitForWarning"));
    // If the splash's timer fired earlier, SplashEnded only set warningDue_, and the warning is
    // shown here. Otherwise SplashEnded shows it later, while Run waits below.
    if (warningDue_)
        ShowInstrumentWarning();
    // Only ShowInstrumentWarning sets warningShown_, so Run goes no further until the warning is
    // up. It then waits for the answer to the modeless prompt before connecting.
    services_.clock.waitUntil([this] { return warningShown_; });
    services_.dialogs.WaitForModelessAnswer(services_.clock);

    // 29. Connect to the instrument.
    Step(QStringLiteral("ConnectMca"), hooks_.ConnectMca);
}

void StartUpSequence::ReadTables() {
    ShellState& shell = services_.state.shell;
    Dialogs& dialogs = services_.dialogs;
    const DataTables::UserTable users =
        DataTables::ReadUserTable(services_.path(QStringLiteral("uzivatel.txt")));
    shell.Users = users.users;
    trace_.push_back(QStringLiteral("ReadUsers"));
    // A problem with a table is reported in a message box, and reading goes on with the rows the
    // reader returned.
    if (!users.problem.isEmpty())
        dialogs.MessageBox(MessageIcon::Error, users.problem);

    const DataTables::NuclideTable nuclides =
        DataTables::ReadNuclideTable(services_.path(QStringLiteral("NUKLIDY.DAT")));
    shell.Nuclides = nuclides.nuclides;
    trace_.push_back(QStringLiteral("ReadNuclides"));
    if (!nuclides.problem.isEmpty())
        dialogs.MessageBox(MessageIcon::Error, nuclides.problem);

    QString problem;
    // A PIN file that cannot be read whole is reported, but start-up continues. PinStore then
    // keeps it unwritten and lets only users with readable lines log in.
    if (!pins_.load(&problem))
        dialogs.MessageBox(MessageIcon::Error, problem);
    // The note about the file's permissions is shown for 5 seconds on the status line.
    if (!pins_.permissionNote().isEmpty())
        services_.status.ShowStatusMessage(pins_.permissionNote(), 5);
}

void StartUpSequence::SplashEnded() {
    // The splash closes in either case; only the warning depends on whether Run is already
    // waiting.
    view_.CloseSplash();
    // The warning is shown only once start-up waits for it, so that its answer cannot be lost.
    if (readyForWarning_)
        ShowInstrumentWarning();
    else
        warningDue_ = true;
}

void StartUpSequence::ShowInstrumentWarning() {
    // The flag is cleared so that a pending warning is not shown a second time.
    warningDue_ = false;
    PromptRequest promptRequest = PromptRequest::Notice(
        QStringLiteral("Upozornění"),
        QStringLiteral("\r\nJe navolena trasa MCA- %1\r\n zkontrolujte připojený detektor !")
            .arg(services_.state.mca.ActiveMca));
    promptRequest.background = QColor(255, 192, 192); // light red
    services_.dialogs.PromptModeless(promptRequest);
    // This flag is what ends Run's wait. McaState is reset to 0, as at step 16.
    warningShown_ = true;
    services_.state.instrument.McaState = 0;
    trace_.push_back(QStringLiteral("InstrumentWarning"));
}
