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
    kits_->setBeep(hooks.Beep);
    // The register's "Start" hands its chosen kit to the measurement panel.
    kits_->setKitHandOver([this](const KitRecord& kit) { measurement().TakeKit(kit); });
    // The service screen and the repeated measurement are built when first opened.
    window.setCommandOwner(Command::ServiceMca, [this] { service(); });
    window.setCommandOwner(Command::RepeatedMeasurement, [this] { repeat(); });
    hooks.LoadTodaysResults = [this] { results().LoadToday(); };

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
    hooks.LoadKitGrid = [this] { kits_->LoadKitGrid(); };
    hooks.KitRegisterStartUp = [this] { kits_->StartUp(); };
    hooks.NuclidesLoaded = [this] {
        kits_->NuclidesLoaded();
        if (service_)
            service_->FillNuclideList();
    };
    hooks.FillServiceFields = [this] {
        if (service_)
            service_->screen().FillFields();
    };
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
        [this](int field, int key) { service().ServiceFieldKeyPress(field, key); });
    keyboard_->keyboard().setKitFieldHandler(
        [this](int field, int key) { kits_->KitFieldKeyPress(field, key); });

    hooks.ReadRepeatConfig = [&services] { ReadRepeatConfig(services); };
    window.setMcaSwitchHandler([this, &window] {
        link_->SwitchMca(
            [&window](const QString& caption) { window.mcaSwitch()->setText(caption); });
    });
}

Subsystems::~Subsystems() = default;

MeasurementModule& Subsystems::measurement() {
    // The measurement panel builds its "Start" and "Storno"; "Storno" stays the shell's command.
    if (!measurement_)
        measurement_ =
            std::make_unique<MeasurementModule>(app_.services(), app_.mainWindow(), *link_, data2_);
    return *measurement_;
}

ServicePanel& Subsystems::service() {
    if (!service_) {
        service_ = std::make_unique<ServicePanel>(app_.mainWindow(), app_.services(), *link_);
        // The settings sent to the MCA and the calibrations' outcomes go into the results' trail.
        service_->screen().setAudit(app_.hooks().Audit);
        service_->FillNuclideList();
        service_->screen().FillFields();
        // The detector's checks with the Cs-137 check source on the service panel, under the
        // dispatcher's rights.
        Services& services = app_.services();
        qc_ = std::make_unique<QcModule>(
            app_.mainWindow(), services, *link_, data2_, *service_, [&services](int position) {
                return AccessRights::HasRight(services.state.shell, position);
            });
    }
    return *service_;
}

QcModule& Subsystems::qc() {
    service();
    return *qc_;
}

ResultsPanel& Subsystems::results() {
    if (results_)
        return *results_;
    // The results archive: the list shows stored results in the result windows and offers the
    // kit names of the register's grid in its selection dialog.
    MainWindow& window = app_.mainWindow();
    Services& services = app_.services();
    results_ = new ResultsPanel(
        window, services, data2_, [this](int code) { measurement().ShowStoredResult(code); },
        [this] {
            const KitGridModel& grid = kits_->logic().grid();
            std::vector<QStringList> rows;
            for (int r = 1; r <= grid.gridRows(); ++r)
                rows.push_back({grid.cell(r, 0), grid.cell(r, 1)});
            return ResultsSelection::KitNamesOfGrid(rows);
        });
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
    OfferSharedResults();
    return *results_;
}

void Subsystems::OfferSharedResults() {
    // "Všechna pracoviště" once both the list and the archive's reader exist, whichever comes
    // first.
    if (!results_ || !archiveReading_)
        return;
    results_->setSharedResults(
        archiveReading_.get(),
        [this](int code, const SharedResults::Answer<std::vector<StoredCount>>& counts,
               const QString& station) {
            measurement().ShowArchivedResult(code, counts.value, counts.error, station);
        });
}

RepeatModule& Subsystems::repeat() {
    if (repeat_)
        return *repeat_;
    // "Opak.měř.": the repeated measurement counts through the service panel's cycle, in the
    // window of the nuclide that its Combo1 selects in Combo2.
    RepeatHost repeatHost;
    repeatHost.ServiceNuclideCount = [this] { return service().NuclideCount(); };
    repeatHost.SelectServiceNuclide = [this](int position) { service().SelectNuclide(position); };
    repeatHost.LaunchSystemKeyboard = [] { SystemKeyboard::LaunchSystemKeyboard(); };
    repeat_ = std::make_unique<RepeatModule>(app_.mainWindow(), app_.services(),
                                             service().screen().acquisition(), service(),
                                             std::move(repeatHost));
    return *repeat_;
}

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
    OfferSharedResults();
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
