#include "app/Subsystems.h"

#include "archive/ResultsList.h"
#include "archive/ResultsSelection.h"
#include "archive/ui/ResultsPanel.h"
#include "archiveread/ArchiveReading.h"
#include "archivesync/ArchiveSync.h"
#include "core/Dialogs.h"
#include "core/ProgramName.h"
#include "export/ui/ResultsExportButton.h"
#include "help/ui/ManualWindow.h"
#include "instrument/DemoInstrument.h"
#include "instrument/McaConfig.h"
#include "instrument/McaLink.h"
#include "instrument/RealSerialPort.h"
#include "measurement/ui/MeasurementModule.h"
#include "methods/MethodCatalogue.h"
#include "qc/ui/QcModule.h"
#include "records/AuditTrail.h"
#include "records/DatabaseFiles.h"
#include "records/ui/KitRegisterPanel.h"
#include "repeat/RepeatFiles.h"
#include "repeat/ui/RepeatModule.h"
#include "shell/AccessRights.h"
#include "shell/ExitSequence.h"
#include "shell/SystemKeyboard.h"
#include "shell/ui/Application.h"
#include "shell/ui/ExitDialog.h"
#include "shell/ui/KeyboardPanel.h"
#include "shell/ui/MainWindow.h"
#include "spectrum/ui/ServicePanel.h"

#include <QFrame>
#include <QPushButton>

Subsystems::Subsystems(Application& app, SerialPortFactory portFactory, Instrument instrument)
    : app_(app) {
    Services& services = app.services();
    MainWindow& window = app.mainWindow();
    ShellHooks& hooks = app.hooks();

    // The one place that chooses what the link talks to: the MCA on the serial ports, or the
    // demonstration instrument.
    services.state.shell.Program = ProgramName(instrument == Instrument::Demonstration);
    if (instrument == Instrument::Demonstration)
        link_ = std::make_unique<McaLink>(services, std::move(portFactory),
                                          std::make_unique<DemoInstrument>(services.programFolder));
    else
        link_ = std::make_unique<McaLink>(services, std::move(portFactory));
    kits_ = new KitRegisterPanel(window, services, data1_);
    service_ = std::make_unique<ServicePanel>(window, services, *link_);
    kits_->setBeep(hooks.Beep);
    // The measurement panel builds its "Start" and "Storno"; "Storno" stays the shell's command.
    measurement_ = std::make_unique<MeasurementModule>(services, window, *link_, data2_);
    // The register's "Start" hands its chosen kit to the measurement panel.
    kits_->setKitHandOver([this](const KitRecord& kit) { measurement_->TakeKit(kit); });

    // The results archive: the list shows stored results in the result windows and offers the
    // kit names of the register's grid in its selection dialog.
    results_ = new ResultsPanel(
        window, services, data2_, [this](int code) { measurement_->ShowStoredResult(code); },
        [this] {
            const KitGridModel& grid = kits_->logic().grid();
            std::vector<QStringList> rows;
            for (int r = 1; r <= grid.gridRows(); ++r)
                rows.push_back({grid.cell(r, 0), grid.cell(r, 1)});
            return ResultsSelection::KitNamesOfGrid(rows);
        });
    hooks.LoadTodaysResults = [this] { results_->LoadToday(); };
    // "Export" below the panel's buttons: the results the list shows, to CSV and JSON; this
    // station's only (the archive of every station is read by the LIMS itself).
    auto* exportButton =
        new ResultsExportButton(window.panel(MainWindow::Panel::Vys_list), services, data2_,
                                [this] { return results_->logic().grid().selection(); });
    exportButton->setRefusal([this] {
        return results_->showsArchive()
                   ? QStringLiteral("Export ukládá jen výsledky tohoto pracoviště.\r\nArchiv "
                                    "výsledků všech pracovišť čte laboratorní systém přímo z "
                                    "databáze archivu.")
                   : QString();
    });

    hooks.FillMethodNames = [&services] {
        services.state.MethodNames = MethodCatalogue::MethodNames();
    };

    hooks.CreateDatabases = [this, &services] {
        DatabaseFiles(services).StartUp(data1_, data2_);
        StartArchive(services);
    };
    // Help runs the upgrade again, on the same two connections: a second connection or any
    // other handle on a file in use would drop its locks.
    hooks.UpgradeDatabases = [this, &services] {
        DatabaseFiles(services).UpgradeDatabases(data1_, data2_);
    };
    // Logins, failed logins and logouts go into the trail of Results.mdb, beside the results
    // they stand behind.
    hooks.Audit = [this, &services](const QString& action, const QString& object,
                                    const QString& details) {
        // A results file that could not be opened for writing was reported at start-up.
        AuditTrail trail(data2_, services);
        if (!trail.isAvailable())
            return;
        QString error;
        if (!trail.Record(action, object, details, &error))
            services.status.ShowStatusMessage(
                QStringLiteral("Záznam do auditní stopy se nepodařil: ") + error, 2);
    };
    // The settings sent to the MCA and the calibrations' outcomes go into the same trail.
    service_->screen().setAudit(hooks.Audit);
    hooks.LoadKitGrid = [this] { kits_->LoadKitGrid(); };
    hooks.KitRegisterStartUp = [this] { kits_->StartUp(); };
    hooks.NuclidesLoaded = [this] {
        kits_->NuclidesLoaded();
        service_->FillNuclideList();
    };
    hooks.FillServiceFields = [this] { service_->screen().FillFields(); };
    hooks.KitRegisterListMode = [this] { kits_->EnterListMode(); };
    hooks.ShowKitRegister = [this] { kits_->ShowInLastMode(); };
    hooks.ReturnFromMeasurement = [this] { kits_->ReturnFromMeasurement(); };

    hooks.ReadMcaConfig = [&services] { ReadMcaConfig(services); };
    hooks.WriteMcaConfig = [&services] { WriteMcaConfig(services); };
    hooks.ConnectMca = [this] { link_->ConnectMca(); };
    hooks.CloseDatabases = [this] {
        if (archiveReading_)
            archiveReading_->Stop();
        if (archive_)
            archive_->Stop();
        data1_.close();
        data2_.close();
    };

    // "?" without MANUAL.chm: the manual built into the program folder, at the current screen.
    hooks.ShowManual = [this, &window, &services] {
        const QString page = ManualChapters::PagePath(
            services.programFolder,
            ManualWindow::ScreenOf(window, services.state.shell.CurrentUserIndex != 0));
        if (page.isEmpty())
            return false;
        ManualWindow::Show(&window, page, manualOpened_);
        return true;
    };

    // The beep as the shell's hook has it when it sounds (tests replace the hook).
    auto beep = [&hooks](int hz, int ms) {
        if (hooks.Beep)
            hooks.Beep(hz, ms);
    };

    // "Ukončení práce s programem": Form2 and the exit sequence.
    ExitSequence::Instrument mca;
    mca.WriteMcaConfig = [&services] { WriteMcaConfig(services); };
    mca.HasSerialPorts = [this] { return link_->HasSerialPorts(); };
    mca.IsPortOpen = [this] { return link_->IsPortOpen(); };
    mca.ClosePort = [this] { link_->ClosePort(); };
    mca.OpenPort = [this](int16_t port, const QString& settings) {
        return link_->OpenPort(port, settings);
    };
    mca.SendMcaCommand = [this](const QString& command) {
        return link_->SendMcaCommand(command).answered;
    };
    exit_ = std::make_unique<ExitSequence>(services, std::move(mca), app.systemPower(),
                                           ExitSequence::Seams{beep, [&app] { app.EndProgram(); }});
    window.setCommand(Command::Exit, [this, &window] { ExitDialog::Exec(&window, *exit_); });

    // The on-screen keyboard hands its keys to the service field being edited, otherwise to the
    // kit field ActiveKitField.
    keyboard_ = new KeyboardPanel(window.panel(MainWindow::Panel::klav), services.state, beep);
    keyboard_->keyboard().setServiceFieldHandler(
        [this](int field, int key) { service_->ServiceFieldKeyPress(field, key); });
    keyboard_->keyboard().setKitFieldHandler(
        [this](int field, int key) { kits_->KitFieldKeyPress(field, key); });

    // "Opak.měř.": the repeated measurement counts through the service panel's cycle, in the
    // window of the nuclide that its Combo1 selects in Combo2.
    RepeatHost repeatHost;
    repeatHost.ServiceNuclideCount = [this] { return service_->NuclideCount(); };
    repeatHost.SelectServiceNuclide = [this](int position) { service_->SelectNuclide(position); };
    repeatHost.LaunchSystemKeyboard = [] { SystemKeyboard::LaunchSystemKeyboard(); };
    repeat_ = std::make_unique<RepeatModule>(window, services, service_->screen().acquisition(),
                                             *service_, std::move(repeatHost));
    hooks.ReadRepeatConfig = [&services] { ReadRepeatConfig(services); };

    // The detector's checks with the Cs-137 check source on the service panel, under the
    // dispatcher's rights.
    qc_ = std::make_unique<QcModule>(
        window, services, *link_, data2_, *service_, [&services](int position) {
            return AccessRights::HasRight(services.state.shell, position);
        });
    window.setMcaSwitchHandler([this, &window] {
        link_->SwitchMca(
            [&window](const QString& caption) { window.mcaSwitch()->setText(caption); });
    });
}

Subsystems::~Subsystems() = default;

void Subsystems::StartArchive(Services& services) {
    // Without ARCHIV.CFG the station works exactly as one without an archive.
    ArchiveConfig config = ArchiveConfig::Read(services.programFolder);
    if (config.state == ArchiveConfig::State::Damaged) {
        services.dialogs.MessageBox(MessageIcon::Warning, config.Message(services.programFolder));
        return;
    }
    if (config.state != ArchiveConfig::State::Valid)
        return;
    // "Všechna pracoviště" of the results list reads the archive through a connection of its
    // own, opened when first asked.
    archiveReading_ = std::make_unique<ArchiveReading>(config);
    results_->setSharedResults(
        archiveReading_.get(),
        [this](int code, const SharedResults::Answer<std::vector<StoredCount>>& counts,
               const QString& station) {
            measurement_->ShowArchivedResult(code, counts.value, counts.error, station);
        });
    archive_ = std::make_unique<ArchiveSync>(
        services, std::move(config),
        std::vector<ArchiveSync::File>{{DatabaseFiles::KitFile, &data1_},
                                       {DatabaseFiles::ResultsFile, &data2_}});
    archive_->Start();
}

std::function<std::unique_ptr<WiredSubsystems>(Application&)>
Subsystems::Wiring(Instrument instrument, SerialPortFactory portFactory) {
    return [instrument, portFactory = std::move(portFactory)](Application& app) mutable {
        SerialPortFactory ports = portFactory
                                      ? std::move(portFactory)
                                      : RealSerialPort::Factory(app.services().programFolder);
        return std::unique_ptr<WiredSubsystems>(
            std::make_unique<Subsystems>(app, std::move(ports), instrument));
    };
}
