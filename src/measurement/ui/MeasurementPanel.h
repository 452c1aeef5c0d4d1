#pragma once

#include "spectrum/PlotMath.h"

#include <QObject>

#include <map>

class MainScreen;
class MeasurementPlot;
struct MeasurementKit;
class QFrame;
class QLabel;
class QPushButton;
struct AppState;

// The content of the measurement panel Mer_P: the kit's name, nuclide and method (Label3(0),
// Label3(2), Label5, showing the kit the register handed over), the plot graf0, the count labels
// Label2(12), (15), (17), and the buttons "Storno" (lvButtons_H1(8), the shell's command) and
// "Start" (lvButtons_H1(9)).
class MeasurementPanel final : public QObject {
    Q_OBJECT
public:
    MeasurementPanel(MainScreen& window, AppState& state);

    // The kit's name, nuclide and method.
    void ShowKit(const MeasurementKit& kit);
    void SetLabel(int index, const QString& text);
    // DrawMeasurementPlot: ShownSpectrum into graf0 with the frame computed for it.
    void DrawMeasurementPlot(const PlotMath::PlotFrame& frame);
    QPushButton* startButton() const;
    QPushButton* stornoButton() const;

private:
    QLabel* MakeLabel(const QString& name, const QRect& geometry, double pointSize);

    MainScreen& window_;
    AppState& state_;
    QFrame* merP_ = nullptr;
    MeasurementPlot* plot_ = nullptr;
    QLabel* kitName_ = nullptr;     // Label3(0)
    QLabel* nuclideName_ = nullptr; // Label3(2)
    QLabel* methodName_ = nullptr;  // Label5
    std::map<int, QLabel*> countLabels_;
};
