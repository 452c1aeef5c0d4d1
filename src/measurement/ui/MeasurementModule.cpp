/*
 * Wires the kit measurement into the main window. It builds the results trail, the result store,
 * the panel, its UI and the measurement sequence, each from the earlier ones. It then registers
 * the Start command, the daily check query and the export of a shown result's stored counts.
 * ShowStoredResult and ShowArchivedResult set the station that the export names.
 */
#include "measurement/ui/MeasurementModule.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "instrument/McaLink.h"
#include "measurement/MeasurementSequence.h"
#include "measurement/ResultStore.h"
#include "measurement/StoredCountExport.h"
#include "measurement/ui/MeasurementPanel.h"
#include "measurement/ui/MeasurementUi.h"
#include "qc/CheckStore.h"
#include "records/AuditTrail.h"
#include "ui/MainScreen.h"

// The members are initialised in declaration order (audit_, store_, panel_, ui_, sequence_), so
// each one already exists when the next takes it.
MeasurementModule::MeasurementModule(Services& services, MainScreen& window, McaLink& link,
                                     Database& data2)
    : services_(services), audit_(std::make_unique<AuditTrail>(data2, services)),
      store_(std::make_unique<ResultStore>(data2, audit_.get())),
      panel_(new MeasurementPanel(window, services.state)),
      ui_(std::make_unique<MeasurementUi>(window, services.dialogs, *panel_)),
      sequence_(std::make_unique<MeasurementSequence>(services, link, *ui_, *store_)) {
    // kit_ is read when the command fires, so Start measures the kit from the latest TakeKit.
    window.setCommand(Command::MeasurementStart, [this] { sequence_->StartMeasurement(kit_); });
    // A kit measurement asks about the day's daily check of the detector in Results.mdb.
    sequence_->setDailyCheck(
        [&services, &data2] { return CheckStore(data2).TodaysCheck(services.clock.now()); });
    // "Spektra" of the result shown (CurrentResult) offers its counts in the open formats.
    ui_->setSaveStoredCount([this, &services](const StoredCount& count, int position, int total) {
        // shownStation_ is read when the save runs. ShowArchivedResult keeps it set only while
        // sequence_->ShowStoredResult runs, and it is empty otherwise.
        StoredCountExport::Save(services, services.state.measurement.CurrentResult, count, position,
                                total, shownStation_);
    });
}

// The destructor is defaulted here, where the owned types are complete, so the unique_ptr members
// can destroy them.
MeasurementModule::~MeasurementModule() = default;

void MeasurementModule::TakeKit(const KitRecord& kit) {
    kit_ = MeasurementKit::From(kit, services_.state.shell.Nuclides);
    panel_->ShowKit(kit_);
}

void MeasurementModule::ShowStoredResult(int code) {
    // The station is cleared so that this station's own results save under this computer's name.
    shownStation_.clear();
    sequence_->ShowStoredResult(code);
}

void MeasurementModule::ShowArchivedResult(int code,
                                           const std::optional<std::vector<StoredCount>>& counts,
                                           const QString& error, const QString& station) {
    shownStation_ = station;
    sequence_->ShowStoredResult(code, counts, error);
    shownStation_.clear();
}
