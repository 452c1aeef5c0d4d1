#pragma once

class QLabel;
class QWidget;

// The labels of the measurement panel Mer_P that the kit register fills when a kit is chosen
// and started: Label3(0) kit name, Label3(2) nuclide name, Label5 method name (shown), and the
// hidden Label3(1) method code and Label3(3..6) the four limits. The measurement reads none of
// them: it takes the kit from the register's SelectedKit.
// Both the register and the measurement reach them here: an existing label of that name in the
// panel is used, a missing one is created in its place.
namespace MeasurementPanelLabels {

QLabel* Label3(QWidget* merP, int index); // 0..6
QLabel* Label5(QWidget* merP);

// Whether Label3(index) is one of the hidden value labels.
constexpr bool IsHiddenValue(int index) {
    return index == 1 || index >= 3;
}

} // namespace MeasurementPanelLabels
