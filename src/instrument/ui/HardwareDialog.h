#pragma once

#include "instrument/HardwareSettings.h"
#include "instrument/HardwareSettingsView.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
struct Services;
class McaLink;

// Form_info: the hardware settings dialog. Borderless, on top of the other windows, not modal,
// dragged by its title Label6. The log Text1 on the left; to its right, top to bottom, the MCA
// choice, the four sliders with their value labels, the input impedance and the buttons Command1.
// The dialog is created for each opening and forgets its log when closed.
class HardwareDialog final : public QDialog, public HardwareSettingsView {
    Q_OBJECT
public:
    // What the dialog writes on the main window.
    struct MainWindowHooks {
        std::function<void(const QString&)> setMcaSwitchCaption; // MCA12
        std::function<void(const QString&)> setHighVoltageField; // Text1s(1)
        std::function<void()> showConnected;                     // Image2(0), Image2(1)
    };

    HardwareDialog(Services& services, McaLink& link, MainWindowHooks hooks,
                   QWidget* parent = nullptr);
    ~HardwareDialog() override;

    // Shows the window on top and runs its loading (the MCA choice for ActiveMca).
    void Open();
    HardwareSettings& settings() { return settings_; }
    // Closes the window; while one of its actions still runs, once that action has ended.
    void RequestClose();

    // HardwareSettingsView
    void ShowLog(const QString& text) override;
    void ShowMcaChoice(int mca) override;
    void ShowSlider(int slider, int position, const QString& valueText) override;
    void ShowInputOption(int option) override;
    void SetButtonEnabled(int index, bool enabled) override;
    void CloseWindow() override { RequestClose(); }
    void ShowMcaSwitchCaption(const QString& caption) override;
    void ShowHighVoltageField(const QString& text) override;
    void ShowConnected() override;

protected:
    // No close box: Esc does nothing; "&Zavřít" closes.
    void reject() override {}

private:
    void Build();
    // Runs an action of the dialog; the window is not destroyed while one runs.
    void Run(const std::function<void()>& action);

    MainWindowHooks hooks_;
    HardwareSettings settings_;
    int running_ = 0;
    bool closeRequested_ = false;
    bool loading_ = false;
    QLabel* label6_ = nullptr;
    QPlainTextEdit* text1_ = nullptr;
    std::array<QPushButton*, 2> option2_{};
    std::array<QPushButton*, 2> option1_{};
    std::array<QScrollBar*, 5> sliders_{}; // HScroll1..4
    std::array<QLabel*, 5> values_{};      // proud, Label3, Label5, Label8
    std::array<QPushButton*, 6> command1_{};
};
