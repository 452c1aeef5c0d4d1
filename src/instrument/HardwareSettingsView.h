#pragma once

#include <QString>

// Form_info as its commands see it, and the few things of the main window it writes.
class HardwareSettingsView {
public:
    virtual ~HardwareSettingsView() = default;

    // The log Text1, whole.
    virtual void ShowLog(const QString& text) = 0;
    // Option2: 1 "MCA 1", 2 "MCA2", 0 neither selected.
    virtual void ShowMcaChoice(int mca) = 0;
    // HScroll1..4 at the given position, its value label (proud, Label3, Label5, Label8).
    virtual void ShowSlider(int slider, int position, const QString& valueText) = 0;
    // Option1: 0 "100 kOhm", 1 "50 Ohm".
    virtual void ShowInputOption(int option) = 0;
    // Command1(0..5).
    virtual void SetButtonEnabled(int index, bool enabled) = 0;
    virtual void CloseWindow() = 0;

    // The main window: the caption of MCA12, the service field Text1s(1), the connection
    // indicator Image2(0) shown and Image2(1) hidden.
    virtual void ShowMcaSwitchCaption(const QString& caption) = 0;
    virtual void ShowHighVoltageField(const QString& text) = 0;
    virtual void ShowConnected() = 0;
};
