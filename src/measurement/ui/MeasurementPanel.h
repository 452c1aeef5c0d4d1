#pragma once

#include "measurement/MeasurementScreens.h"

#include <QObject>

#include <map>

class MainScreen;
class MeasurementPlot;
class QFrame;
class QLabel;
class QPushButton;
struct AppState;

// The content of the measurement panel Mer_P: the kit's name, nuclide and method (Label3(0),
// Label3(2), Label5, filled by the kit register, with the hidden Label3(1), (3)..(6) holding the
// method code and the limits), the plot graf0, the count labels Label2(12), (15), (17), and the
// buttons "Storno" (lvButtons_H1(8), the shell's command) and "Start" (lvButtons_H1(9)).
class MeasurementPanel final : public QObject {
    Q_OBJECT
public:
    MeasurementPanel(MainScreen& window, AppState& state);

    PanelTexts Texts() const;
    void SetLabel(int index, const QString& text);
    // DrawMeasurementPlot: ShownSpectrum into graf0; sets PeakWindowCounts.
    void DrawMeasurementPlot();
    QPushButton* startButton() const;
    QPushButton* stornoButton() const;

private:
    QLabel* FindOrMakeLabel(const QString& name, const QRect& geometry, double pointSize,
                            bool visible);
    QString TextOf(const QString& name) const;

    MainScreen& window_;
    AppState& state_;
    QFrame* merP_ = nullptr;
    MeasurementPlot* plot_ = nullptr;
    std::map<int, QLabel*> countLabels_;
};
