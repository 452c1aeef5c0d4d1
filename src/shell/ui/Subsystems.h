#pragma once

#include "instrument/SerialPort.h"
#include "records/Database.h"

#include <memory>

class Application;
class KitRegisterPanel;
class McaLink;
class MeasurementModule;
class ServicePanel;

// The subsystems of the running program, wired into the shell's start-up steps and commands:
// the instrument link, the two databases, the kit register, the service screen and the kit
// measurement. Both programs build the same set;
// only DemoMode differs.
class Subsystems {
public:
    Subsystems(Application& app, SerialPortFactory portFactory);
    ~Subsystems();

    McaLink& link() { return *link_; }
    Database& kitDatabase() { return data1_; }
    Database& resultsDatabase() { return data2_; }
    KitRegisterPanel& kits() { return *kits_; }
    MeasurementModule& measurement() { return *measurement_; }
    ServicePanel& service() { return *service_; }

private:
    Application& app_;
    Database data1_;
    Database data2_;
    std::unique_ptr<McaLink> link_;
    std::unique_ptr<ServicePanel> service_; // before the link it talks through
    KitRegisterPanel* kits_ = nullptr;      // owned by the main window
    std::unique_ptr<MeasurementModule> measurement_;
};
