#pragma once

struct KitRecord;

// What the kit register asks of the main window around it. The panel that shows the register
// implements it; tests record the calls.
class KitRegisterHost {
public:
    virtual ~KitRegisterHost() = default;

    // Enables (1) or disables (0) the tool-bar buttons.
    virtual void SetToolbarEnabled(int flag) = 0;
    // The on-screen keyboard klav.
    virtual void SetKeyboardVisible(bool visible) = 0;
    // Hides Mer_P, and Graf_P when it is shown, before a kit is edited.
    virtual void HideMeasurementPanels() = 0;
    // Shows Hlavni and hides Graf_P and Mer_P.
    virtual void ShowRegisterPanel() = 0;
    // Hides Hlavni, klav and Graf_P and shows Mer_P at its place under the title area, with the
    // kit handed over to the measurement.
    virtual void OpenMeasurementPanel(const KitRecord& kit) = 0;
    virtual void Beep(int frequencyHz, int durationMs) = 0;
};
