#pragma once

#include "core/AuditAction.h"
#include "instrument/HardwareSettingsView.h"
#include "instrument/McaCommands.h"

#include <QString>

#include <array>

struct Services;
class McaLink;

// Form_info ("Info HW"): the hardware settings of either MCA (high voltage, gain, lower
// discriminator, minimum high-voltage current, input impedance), the MCA's own demonstration
// mode, the settings the MCA reports and a log of the exchanges. The dialog forwards its clicks
// here; the settings live in McaSettings and reach the MCA with "HW nastav".
//
// Loading the sliders raises a gain below 0.5 to 0.5 and a minimum current below 0.1 to 0.1
// (stored so) and leaves every other setting as it is: a setting between the slider's steps (a
// gain of 0.756 after a calibration) or above the slider's end (a high voltage of 1600 V) stays in
// force, the slider standing at the nearest step or at its end and the label showing the value.
// The worker moving a slider sets the setting to the slider's value. "HW nastav" takes the values
// shown, whole, and lowers one above its slider's end only after a prompt that names it.
class HardwareSettings {
public:
    enum Slider { MinCurrentSlider = 1, GainSlider = 2, LldSlider = 3, HighVoltageSlider = 4 };
    enum Button { Close = 0, DemoOn = 1, DemoOff = 2, HwInfo = 3, ClearText = 4, HwSet = 5 };

    struct SliderRange {
        int minimum;
        int maximum;
        double scale; // slider position = setting x scale
    };
    static SliderRange Range(int slider);

    HardwareSettings(Services& services, McaLink& link, HardwareSettingsView& view);
    // Where the settings sent by "HW nastav" are recorded (the audit trail).
    void setAudit(AuditHook audit) { audit_ = std::move(audit); }

    // Loading the window: the MCA choice for ActiveMca. A failure goes to the status line.
    void Open();
    // Option2 click: 1 "MCA 1", 2 "MCA2".
    void ChooseMca(int mca);
    // The worker moved HScroll1..4.
    void SliderMoved(int slider, int position);
    // Option1 click: 0 "100 kOhm", 1 "50 Ohm".
    void InputOptionClicked(int option);
    // Command1(index).
    void ButtonClicked(int index);

    // "Info HW" of the service screen writes its exchanges here.
    void AppendLog(const QString& text);
    const QString& LogText() const { return log_; }
    int SliderPosition(int slider) const { return positions_[size_t(slider)]; }

    // The text of a slider's value label for a setting.
    static QString ValueText(int slider, double value);

private:
    void LoadSliders(bool withInputOption);
    void ShowSetting(int slider);
    double Setting(int slider) const;
    void SetSetting(int slider, double value);
    void SendInputOption(int option);
    bool SendSettings();
    void AppendSettingsBlock();
    // Sends a command through the link; true when it was answered. The log shows its exchange.
    bool Send(const QString& command);
    void AppendExchange(); // the frame and reply of the last command sent
    size_t Active() const;

    Services& services_;
    McaLink& link_;
    HardwareSettingsView& view_;
    AuditHook audit_;
    QString log_;
    std::array<int, 5> positions_{};
    std::array<double, 5> shown_{}; // the value each slider and its label show
    int inputOption_ = 0;           // "100 kOhm" at design time
    McaReply lastExchange_;
};
