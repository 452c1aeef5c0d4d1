#pragma once

#include "measurement/MeasurementKit.h"
#include "methods/MethodCatalogue.h"
#include "qc/CheckStore.h"
#include "records/CheckTable.h"
#include "records/StoredSpectra.h"
#include "spectrum/AcquisitionCycle.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct Services;
struct ResultPresentation;
struct ResultRecord;
class McaCommands;
class MeasurementScreens;
class ResultStorage;

// The measurement of a kit behind the "Start" of the measurement panel: admission, the optional
// background series, the sample time, every part of the method's scheme counted on request, the
// result shown and stored, and "Opakovat měření". Widget-free: the kit is handed to "Start" (as
// the kit register's "Start" handed it over), the dialogs come through Services::dialogs and
// MeasurementScreens, the counts from the acquisition cycle over McaCommands, and every wait
// through the clock.
class MeasurementSequence {
public:
    MeasurementSequence(Services& services, McaCommands& mca, MeasurementScreens& screens,
                        ResultStorage& store);
    ~MeasurementSequence();

    // The click on "Start" of Mer_P (lvButtons_H1(9)): the measurement of the kit.
    void StartMeasurement(const MeasurementKit& kit);
    // "Info" of the results list: CurrentResult in the window of the code; nothing for a code
    // outside 1..13.
    void ShowStoredResult(int code);
    // The same with the counts behind CurrentResult as read elsewhere (the shared archive), or
    // why they could not be read (counts none). The daily checks of this station's file say
    // nothing of a result read from elsewhere.
    void ShowStoredResult(int code, const std::optional<std::vector<StoredCount>>& counts,
                          const QString& error);

    // Where the measurement learns the day's daily check of the detector before it counts: when
    // it is missing or has not passed, the worker is asked whether to measure all the same, and
    // the answer goes with the result. Without it nothing is asked or kept.
    using DailyCheckOfToday = std::function<CheckStore::Today()>;
    void setDailyCheck(DailyCheckOfToday today) { dailyCheck_ = std::move(today); }
    // The window's words for a result measured without a passed daily check.
    static QString WithoutPassedCheckText();

    bool running() const { return running_; }
    // The six rates of the current (or last) pass.
    const MethodCatalogue::Rates& rates() const { return rates_; }
    // The kit of the current (or last) measurement.
    const MeasurementKit& kit() const { return kit_; }

    // How one count ended, for the flow of a scheme.
    enum class CountEnd { Completed, Stopped, NotStarted };

private:
    // The stored result's window; a row of this station's file also says when it was measured
    // without a passed daily check.
    void ShowStoredWindow(int code, const std::optional<std::vector<StoredCount>>& counts,
                          QString error, bool storedHere);
    class KitCount;

    // What one count measured of its own: window counts and live time of its final read, or of
    // its last successful poll when the final read did not come. Never a figure of another count.
    struct Measured {
        int32_t counts = 0;
        float liveTime = 0;
    };
    struct PartCount {
        CountEnd end = CountEnd::NotStarted;
        std::optional<Measured> measured;
        int32_t shownCounts = 0; // window counts of the spectrum shown last (0: none was read)
        // The reading the count measured with (or the last one shown when it measured nothing),
        // with its spectrum: what the stored result keeps of the count.
        std::optional<CountReading> reading;
        // A count that measured nothing cannot stand for its part, however it ended.
        bool usable() const { return end == CountEnd::Completed && measured.has_value(); }
    };
    enum class SeriesEnd { Completed, Stopped, NotStarted };

    // The day's check asked about; false when the worker chose not to measure.
    bool AskAboutDailyCheck();
    void RunMeasurement();
    // One pass; true when the worker asked to repeat it.
    bool RunPass();
    SeriesEnd RunBackgroundSeries(int repetitions);
    // The parts of a scheme; true when a result follows.
    bool RunParts(int scheme);
    PartCount Count(int number, const QString& title);
    // The counting window with the times of the spectrum read last (0 before the first).
    void ShowCountProgress(int number, const QString& title, float realTime, float liveTime);
    void ShowCountLabels(const CountReading& reading, bool finalRead);
    PlotMath::WindowChoice KitWindow() const;
    void Notice(const QString& text);
    // The row of the pass as it will be stored (its time is set when it is stored), and the
    // counts behind it.
    ResultRecord PassRow(int code) const;
    std::vector<StoredCount> PassCounts(const ResultRecord& row) const;
    void StoreResult(ResultRecord row, const std::vector<StoredCount>& counts,
                     const ResultPresentation& shown);
    StoredCount Kept(const PartCount& count, StoredCount::Kind kind, int number) const;

    Services& services_;
    MeasurementScreens& screens_;
    ResultStorage& store_;
    AcquisitionCycle cycle_;
    MeasurementKit kit_;
    MethodCatalogue::Rates rates_;
    // The counts behind the current background rate and behind the rates of this pass, handed
    // to the store with the result.
    std::vector<StoredCount> backgroundCounts_;
    float backgroundOfCounts_ = 0;
    std::vector<StoredCount> passCounts_;
    bool running_ = false;
    DailyCheckOfToday dailyCheck_;
    std::optional<ResultCheck> check_; // of the measurement running; nothing without a gate
};
