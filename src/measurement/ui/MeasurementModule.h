#pragma once

#include "measurement/MeasurementKit.h"
#include "records/StoredSpectra.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AuditTrail;
class Database;
class MainScreen;
class McaLink;
class MeasurementPanel;
class MeasurementSequence;
class MeasurementUi;
class ResultStore;
struct Services;

// The kit measurement wired into the main window: builds the content of Mer_P, takes the kit the
// register hands over, registers the command of its "Start" (lvButtons_H1(9)), which measures
// that kit, and shows stored results for the results list.
class MeasurementModule {
public:
    MeasurementModule(Services& services, MainScreen& window, McaLink& link, Database& data2);
    ~MeasurementModule();

    // The kit the register's "Start" hands over as it opens Mer_P: shown on the panel, measured
    // by its "Start".
    void TakeKit(const KitRecord& kit);
    const MeasurementKit& kit() const { return kit_; }

    // "Info" of the results list: CurrentResult in the window of its code.
    void ShowStoredResult(int code);
    // The same for a result of the shared archive: its counts as read from there (none: why
    // not), and the station that stored it ("Spektra" saves them under its name).
    void ShowArchivedResult(int code, const std::optional<std::vector<StoredCount>>& counts,
                            const QString& error, const QString& station);

    MeasurementSequence& sequence() { return *sequence_; }
    MeasurementPanel& panel() { return *panel_; }

private:
    Services& services_;
    MeasurementKit kit_;
    std::unique_ptr<AuditTrail> audit_; // Results.mdb's trail
    std::unique_ptr<ResultStore> store_;
    MeasurementPanel* panel_ = nullptr; // owned by the panel Mer_P
    std::unique_ptr<MeasurementUi> ui_;
    std::unique_ptr<MeasurementSequence> sequence_;
    QString shownStation_; // the station of the archived result shown; empty: this station's
};
