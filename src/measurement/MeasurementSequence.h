#pragma once

#include "measurement/MethodCatalogue.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct Services;
struct ResultPresentation;
struct ResultRecord;
class MeasurementInstrument;
class MeasurementScreens;
class ResultStorage;

// The measurement of a kit behind the "Start" of the measurement panel: admission, the optional
// background series, the sample time, every part of the method's scheme counted on request, the
// result shown and stored, and "Opakovat měření". Widget-free: the dialogs come through
// Services::dialogs and MeasurementScreens, the MCA through MeasurementInstrument, and every wait
// through the clock.
class MeasurementSequence {
public:
    MeasurementSequence(Services& services, MeasurementInstrument& instrument,
                        MeasurementScreens& screens, ResultStorage& store);

    // The click on "Start" of Mer_P (lvButtons_H1(9)).
    void StartMeasurement();
    // "Info" of the results list: CurrentResult in the window of the code; nothing for a code
    // outside 1..13.
    void ShowStoredResult(int code);

    bool running() const { return running_; }
    // The six rates of the current (or last) pass.
    const MethodCatalogue::Rates& rates() const { return rates_; }

    // How one count ended, read from McaState afterwards.
    enum class CountEnd { Completed, Stopped, NotStarted };

private:
    // What one count measured of its own: window counts and live time of its final read, or of
    // its last successful poll when the final read did not come. Never a figure of another count.
    struct Measured {
        int32_t counts = 0;
        float liveTime = 0;
    };
    struct CountOutcome {
        CountEnd end = CountEnd::NotStarted;
        std::optional<Measured> measured;
        // A count that measured nothing cannot stand for its part, however it ended.
        bool usable() const { return end == CountEnd::Completed && measured.has_value(); }
    };
    enum class SeriesEnd { Completed, Stopped, NotStarted };

    void RunMeasurement();
    // One pass; true when the worker asked to repeat it.
    bool RunPass();
    SeriesEnd RunBackgroundSeries(int repetitions);
    // The parts of a scheme; true when a result follows.
    bool RunParts(int scheme);
    CountOutcome Count(int number, const QString& title);
    void AdoptServiceHighVoltage();
    void ShowCountProgress(int number, const QString& title);
    void ShowCountLabels(bool finalRead);
    void CopyToShown(const std::array<int32_t, 1025>& spectrum);
    void Notice(const QString& text);
    void StoreResult(int code, const ResultPresentation& shown);

    Services& services_;
    MeasurementInstrument& instrument_;
    MeasurementScreens& screens_;
    ResultStorage& store_;
    MethodCatalogue::Rates rates_;
    bool running_ = false;
};
