#pragma once

#include "instrument/SerialPort.h"
#include "records/Database.h"
#include "shell/ui/Application.h"

#include <functional>
#include <memory>

class ArchiveReading;
class ArchiveSync;
class ExitSequence;
class KeyboardPanel;
class KitRegisterPanel;
class McaLink;
class ManualWindow;
class MeasurementModule;
class QcModule;
class RepeatModule;
class ResultsPanel;
class ServicePanel;

// The composition root: the subsystems of the running program, wired into the shell's start-up
// steps, its commands and the main window's panels: the instrument link, the two databases, the
// kit register, the service screen, the kit measurement, the results archive, the on-screen
// keyboard, the exit and the repeated measurement. Both programs build the same set; they differ
// only in the instrument the link talks to, chosen here once.
class Subsystems final : public WiredSubsystems {
public:
    // The MCA on the serial ports (the instrument build, Tavorin_2k), or the demonstration
    // instrument that replays test.spk (DemoMode 1: Tavorin_2k_DEMO).
    enum class Instrument { Mca, Demonstration };

    Subsystems(Application& app, SerialPortFactory portFactory, Instrument instrument);
    ~Subsystems() override;

    // For Application::Options::wireSubsystems; without a factory, the real serial ports of the
    // port map in the program folder.
    static std::function<std::unique_ptr<WiredSubsystems>(Application&)>
    Wiring(Instrument instrument, SerialPortFactory portFactory = {});

    McaLink& link() { return *link_; }
    Database& kitDatabase() { return data1_; }
    Database& resultsDatabase() { return data2_; }
    KitRegisterPanel& kits() { return *kits_; }
    // The screens hidden at start (the measurement panel, the service screen, the results list
    // and the repeated measurement) are built when first needed, here.
    MeasurementModule& measurement();
    ServicePanel& service();
    ResultsPanel& results();
    KeyboardPanel& keyboard() { return *keyboard_; }
    ExitSequence& exitSequence() { return *exit_; }
    RepeatModule& repeat();
    // The detector's checks are part of the service screen and are built with it.
    QcModule& qc();
    // Tests: called with the manual's window once "?" has opened it.
    void setManualOpened(std::function<void(ManualWindow&)> opened) {
        manualOpened_ = std::move(opened);
    }
    // The delivery to the shared results archive; nothing without a valid ARCHIV.CFG.
    ArchiveSync* archive() { return archive_.get(); }
    // The results list's reading of the archive ("Všechna pracoviště"); likewise.
    ArchiveReading* archiveReading() { return archiveReading_.get(); }

private:
    void StartArchive(Services& services);
    void OfferSharedResults();

    Application& app_;
    Database data1_;
    Database data2_;
    std::unique_ptr<ArchiveSync> archive_; // stopped before the files it reads are closed
    std::unique_ptr<ArchiveReading> archiveReading_;
    std::unique_ptr<McaLink> link_;
    std::unique_ptr<ServicePanel> service_; // before the link it talks through
    KitRegisterPanel* kits_ = nullptr;      // owned by the main window
    std::unique_ptr<MeasurementModule> measurement_;
    ResultsPanel* results_ = nullptr;   // owned by the main window
    KeyboardPanel* keyboard_ = nullptr; // owned by the main window
    std::unique_ptr<ExitSequence> exit_;
    std::unique_ptr<RepeatModule> repeat_; // counts through the service panel's cycle
    std::unique_ptr<QcModule> qc_;         // the detector's checks on the service panel
    std::function<void(ManualWindow&)> manualOpened_;
};
