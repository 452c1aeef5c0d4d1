#pragma once

#include "core/Dialogs.h"
#include "spectrum/PlotMath.h"

#include <QString>

#include <cstdint>

struct ResultPresentation;

// Everything of the screens that the measurement sequence drives or waits on, apart from the
// prompts of Dialogs: the dialogs Form8 and Form9, the counting window, the result windows and
// the measurement panel. The widgets implement it (MeasurementUi); tests script it.
class MeasurementScreens {
public:
    virtual ~MeasurementScreens() = default;

    struct BackgroundAnswer {
        uint8_t choice = 2;  // BackgroundChoice: 1 "Start", 2 "Storno"
        int repetitions = 3; // 1..9
        int seconds = 10;    // 1..99
    };
    // Form8, modal.
    virtual BackgroundAnswer AskBackground() = 0;

    struct SampleTimeAnswer {
        uint8_t choice = 2; // SampleTimeChoice: 1 "Start", 2 "Storno"
        int seconds = 0;    // 1..99
    };
    // Form9, modal, opening with the current sample time.
    virtual SampleTimeAnswer AskSampleTime(int sampleTime) = 0;

    // The counting window: Form7 shown without waiting, with one centred "STOP". Showing it
    // again while it is open refreshes it.
    virtual void ShowCountingWindow(const PromptRequest& promptRequest) = 0;
    virtual void CloseCountingWindow() = 0;
    // True once "STOP" of the counting window was pressed (the window then closes itself); a
    // window opened anew starts without it.
    virtual bool StopRequested() const = 0;

    // Vysl, Vysl_67 or Vysl_10 as the presentation says, modal: 1 "Ok", 2 "Opakovat měření".
    virtual uint8_t ShowResult(const ResultPresentation& presentation) = 0;

    // Form1.Label2(index) of the measurement panel: 12 background, 15 counts, 17 times.
    virtual void SetPanelLabel(int index, const QString& text) = 0;
    // DrawMeasurementPlot: draws ShownSpectrum into graf0 with the frame computed for it.
    virtual void DrawMeasurementPlot(const PlotMath::PlotFrame& frame) = 0;
    virtual bool StartEnabled() const = 0;
    // The panel's "Storno" (lvButtons_H1(8)) and "Start" (lvButtons_H1(9)).
    virtual void SetPanelButtonsEnabled(bool enabled) = 0;
    virtual void SetMcaSwitchEnabled(bool enabled) = 0;    // MCA12
    virtual void SetToolbarPanelEnabled(bool enabled) = 0; // Picture1
    // Leaves the measurement panel for the kit register (Mer_P hidden, Hlavni shown).
    virtual void ShowKitRegister() = 0;
    // After a stop acknowledged by the MCA: the service screen's "Start" (lvButtons_H1(12))
    // enabled and its "Stop" (lvButtons_H1(15)) disabled.
    virtual void ServiceCountStopped() = 0;
};
