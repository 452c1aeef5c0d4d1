#pragma once

#include "spectrum/AcquisitionCycle.h"
#include "spectrum/Calibration.h"
#include "spectrum/ServiceView.h"

#include <QString>

#include <functional>

struct McaReply;
struct Services;
class McaLink;

// The commands of the service panel Graf_P: opening it, the control measurement ("Start",
// "Stop"), "Info HW", the spectrum export ("Spektrum") and the editing of the five instrument
// fields Text1s(1..5). The widgets forward their events here; the on-screen keyboard calls
// ServiceFieldKeyPress directly.
class ServiceScreen {
public:
    // Key codes the field handler takes.
    enum Key { KeyBackspace = 8, KeyTab = 9, KeyEnter = 13, KeyEscape = 27, KeyPoint = 46 };

    ServiceScreen(Services& services, McaLink& link, ServiceView& view);
    ServiceScreen(const ServiceScreen&) = delete;
    ServiceScreen& operator=(const ServiceScreen&) = delete;

    void Open();           // "Servis MCA" (lvButtons_H1(2)): always anew
    void Start();          // lvButtons_H1(12)
    void Stop();           // lvButtons_H1(15)
    void InfoHw();         // lvButtons_H1(17)
    void ExportSpectrum(); // lvButtons_H1(16)
    // "Spektrum N42/SPE": the same spectrum read and shown, written as N42 XML and IAEA SPE.
    void ExportSpectrumOpenFormats();
    void Calibrate(); // lvButtons_H1(14)

    // The panel was hidden by another command (a tool-bar panel, the login): a field entry that
    // was not accepted ends as Esc ends it, so that the keyboard's keys go to the kit fields again.
    void PanelLeft();

    void FieldFocused(int field);
    void FieldDoubleClicked(int field);
    // The key handler of the fields, for the hardware keyboard and the on-screen keyboard.
    void ServiceFieldKeyPress(int field, int keyCode);

    // The caption of the on-screen key with the given code, which a digit or "." appends
    // (the keyboard's Czech layout puts letters on the digit keys). Default: the character.
    void setKeyCaption(std::function<QString(int)> keyCaption);

    AcquisitionCycle& acquisition() { return acquisition_; }
    Calibration& calibration() { return calibration_; }
    // Where the settings this screen sends to the MCA (the high voltage, the calibration's
    // outcome, the hardware dialog's "HW nastav") are recorded: the audit trail.
    void setAudit(AuditHook audit);
    const AuditHook& audit() const { return audit_; }

    // The nuclide chosen in Combo2 (its list position): its window is drawn and counted here.
    void NuclideChosen(int position);
    // DrawServicePlot(LogScale): ShownSpectrum with the window of the chosen nuclide, which
    // becomes SelectedNuclide. Returns what was drawn.
    PlotMath::PlotFrame DrawServicePlot();

    // The stored values into the fields, as opening the panel and Esc show them.
    void FillFields();

private:
    // The final spectrum read ("GXT1"), shown and counted, as both exports start.
    // The final spectrum of the MCA, shown on the plot; nothing after a failed read (said).
    std::optional<McaProtocol::SpectrumRead> ReadSpectrumForExport();
    void AcceptFields(int field);
    void RestoreFields(int field);
    void ReportHighVoltageSet();
    void AppendExchange(const McaReply& reply, bool closingLineEnd);
    float& ActiveHighVoltage();

    Services& services_;
    McaLink& link_;
    ServiceView& view_;
    ServiceCountTarget control_;
    AcquisitionCycle acquisition_;
    int nuclide_ = 0;
    Calibration calibration_;
    std::function<QString(int)> keyCaption_;
    AuditHook audit_;
};
