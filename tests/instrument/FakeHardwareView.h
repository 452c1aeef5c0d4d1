/*
 * Stands in for the hardware settings window: each override stores its argument in a public field,
 * so a test can drive the settings logic and then read back what it would have shown. Most fields
 * keep only the latest value. Sliders keep the latest position and text for each slider number,
 * and button changes keep every call in order.
 */
#pragma once

#include "instrument/HardwareSettingsView.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

// Form_info without widgets: records what the commands show.
class FakeHardwareView final : public HardwareSettingsView {
public:
    void ShowLog(const QString& text) override { log = text; }
    void ShowMcaChoice(int mca) override { choice = mca; }
    void ShowSlider(int slider, int position, const QString& valueText) override {
        positions[slider] = position;
        labels[slider] = valueText;
    }
    void ShowInputOption(int option) override { inputOption = option; }
    void SetButtonEnabled(int index, bool enabled) override {
        buttonChanges.emplace_back(index, enabled);
    }
    void CloseWindow() override { closed = true; }
    void ShowMcaSwitchCaption(const QString& caption) override { mcaCaption = caption; }
    void ShowHighVoltageField(const QString& text) override { highVoltageField = text; }
    void ShowConnected() override { connectedShown = true; }

    QString log;
    // Starts at -1 so a test can tell that no MCA choice was shown from a shown choice 0.
    int choice = -1;
    std::map<int, int> positions;
    std::map<int, QString> labels;
    int inputOption = 0;
    std::vector<std::pair<int, bool>> buttonChanges;
    bool closed = false;
    QString mcaCaption;
    QString highVoltageField;
    bool connectedShown = false;
};
