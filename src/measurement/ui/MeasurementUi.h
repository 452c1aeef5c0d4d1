#pragma once

#include "measurement/MeasurementScreens.h"
#include "records/StoredSpectra.h"

#include <functional>

class Dialogs;
class MainScreen;
class MeasurementPanel;
struct AppState;

// The measurement's screens on real widgets: Form8, Form9, the counting window (the program's
// Form7, shown without waiting), the result windows and the measurement panel of Form1.
class MeasurementUi final : public MeasurementScreens {
public:
    MeasurementUi(MainScreen& window, Dialogs& dialogs, MeasurementPanel& panel);

    BackgroundAnswer AskBackground() override;
    SampleTimeAnswer AskSampleTime(int sampleTime) override;
    void ShowCountingWindow(const PromptRequest& promptRequest) override;
    void CloseCountingWindow() override;
    bool StopRequested() const override;
    uint8_t ShowResult(const ResultPresentation& presentation) override;
    void SetPanelLabel(int index, const QString& text) override;
    void DrawMeasurementPlot(const PlotMath::PlotFrame& frame) override;
    bool StartEnabled() const override;
    void SetPanelButtonsEnabled(bool enabled) override;
    void SetMcaSwitchEnabled(bool enabled) override;
    void SetToolbarPanelEnabled(bool enabled) override;
    void ShowKitRegister() override;
    void ServiceCountStopped() override;

    // "Uložit N42/SPE" of "Spektra": the count at a position (1-based) of so many.
    using SaveStoredCount = std::function<void(const StoredCount&, int position, int total)>;
    void setSaveStoredCount(SaveStoredCount save) { saveStoredCount_ = std::move(save); }

private:
    MainScreen& window_;
    Dialogs& dialogs_;
    MeasurementPanel& panel_;
    SaveStoredCount saveStoredCount_;
};
