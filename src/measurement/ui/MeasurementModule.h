#pragma once

#include <memory>

class AuditTrail;
class Database;
class MainScreen;
class McaLink;
class MeasurementPanel;
class MeasurementSequence;
class MeasurementUi;
class ResultStore;
struct Services;

// The kit measurement wired into the main window: builds the content of Mer_P, registers the
// command of its "Start" (lvButtons_H1(9)) and shows stored results for the results list.
class MeasurementModule {
public:
    MeasurementModule(Services& services, MainScreen& window, McaLink& link, Database& data2);
    ~MeasurementModule();

    // "Info" of the results list: CurrentResult in the window of its code.
    void ShowStoredResult(int code);

    MeasurementSequence& sequence() { return *sequence_; }
    MeasurementPanel& panel() { return *panel_; }

private:
    std::unique_ptr<AuditTrail> audit_; // Results.mdb's trail
    std::unique_ptr<ResultStore> store_;
    MeasurementPanel* panel_ = nullptr; // owned by the panel Mer_P
    std::unique_ptr<MeasurementUi> ui_;
    std::unique_ptr<MeasurementSequence> sequence_;
};
