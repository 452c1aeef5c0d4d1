#pragma once

#include "spectrum/ServiceScreen.h"
#include "spectrum/ServiceView.h"
#include "spectrum/SpectrumPlot.h"
#include "ui/MainScreen.h"

#include <QObject>
#include <QPointer>

#include <array>

class McaLink;
class OpenFormatsButton;
class PlotView;
class QCheckBox;
class QComboBox;
class QFrame;
class HardwareDialog;
class QLabel;
class QLineEdit;
struct Services;

// The service panel Graf_P of the main window: the five instrument fields Text1s(1..5), the
// service buttons, the plot graf1 with its cursor KURZOR and read-out Label7, the axis labels
// PopisX and LabelY1, the switches Check1 and Check2 and the nuclide list Combo2. It builds its
// controls into the main window's panel, registers the commands it owns and forwards the
// events to ServiceScreen. Its owner keeps it (and the McaLink) alive as long as the window
// can be clicked; the widgets themselves belong to the window.
class ServicePanel final : public QObject, public ServiceView {
    Q_OBJECT
public:
    ServicePanel(MainScreen& window, Services& services, McaLink& link);
    ~ServicePanel() override;

    ServiceScreen& screen() { return screen_; }
    // The key handler of the fields; the on-screen keyboard calls it with ServiceFieldIndex.
    void ServiceFieldKeyPress(int field, int keyCode) {
        screen_.ServiceFieldKeyPress(field, keyCode);
    }
    // Start-up: the nuclide names into Combo2, the first one selected (which draws the plot).
    void FillNuclideList();
    // Combo2 as other screens use it: how many nuclides it lists, and choosing one of them (the
    // plot is drawn with its window).
    int NuclideCount() const;
    void SelectNuclide(int position);

    // ServiceView
    void DrawServicePlot(const PlotMath::PlotFrame& frame) override;
    void ShowCountLabels(const QString& timeText, const QString& countsText) override;
    void SetCommandEnabled(Command command, bool enabled) override;
    void ShowPanel() override;
    QString FieldText(int field) const override;
    void SetFieldText(int field, const QString& text) override;
    void FocusField(int field) override;
    void SetEditingLayout(bool editing, int field) override;
    void SetToolbarEnabled(int flag) override;
    void SetToolbarPanelEnabled(bool enabled) override;
    void OpenHardwareLog() override;
    void AppendHardwareLog(const QString& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void BuildFields();
    void BuildButtons();
    void BuildPlot();
    void PointerMoved(double x);
    void MoveCursorLine();
    int FieldIndexOf(QObject* object) const;

    MainScreen& window_;
    Services& services_;
    McaLink& link_;
    SpectrumPlot plot_;
    ServiceScreen screen_;
    QFrame* panel_ = nullptr;
    int fullHeight_ = 0;
    std::array<QLineEdit*, 6> fields_{};       // Text1s(1..5)
    QLabel* timeLabel_ = nullptr;              // Label2(24)
    QLabel* countsLabel_ = nullptr;            // Label2(22)
    OpenFormatsButton* openFormats_ = nullptr; // "Spektrum N42/SPE"
    PlotView* graf1_ = nullptr;
    QFrame* kurzor_ = nullptr;
    QLabel* label7_ = nullptr;
    std::array<QLabel*, 7> popisX_{};
    std::array<QLabel*, 5> labelY1_{};
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QPointer<HardwareDialog> hardwareDialog_; // Form_info
};
