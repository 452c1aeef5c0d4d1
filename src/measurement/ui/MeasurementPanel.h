#pragma once

#include "spectrum/PlotMath.h"

#include <QObject>

#include <map>

class MainScreen;
class MeasurementPlot;
class QFrame;
class QLabel;
class QPushButton;
struct AppState;

// The content of the measurement panel Mer_P: the kit's name, nuclide and method (Label3(0),
// Label3(2), Label5, filled by the kit register, with the hidden Label3(1), (3)..(6) showing the
// method code and the limits; the measurement takes the kit from the register, never from these),
// the plot graf0, the count labels Label2(12), (15), (17), and the buttons "Storno"
// (lvButtons_H1(8), the shell's command) and "Start" (lvButtons_H1(9)).
class MeasurementPanel final : public QObject {
    Q_OBJECT
public:
    MeasurementPanel(MainScreen& window, AppState& state);

    void SetLabel(int index, const QString& text);
    // DrawMeasurementPlot: ShownSpectrum into graf0 with the frame computed for it.
    void DrawMeasurementPlot(const PlotMath::PlotFrame& frame);
    QPushButton* startButton() const;
    QPushButton* stornoButton() const;

private:
    QLabel* FindOrMakeLabel(const QString& name, const QRect& geometry, double pointSize,
                            bool visible);

    MainScreen& window_;
    AppState& state_;
    QFrame* merP_ = nullptr;
    MeasurementPlot* plot_ = nullptr;
    std::map<int, QLabel*> countLabels_;
};
