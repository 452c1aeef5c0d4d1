#pragma once

#include "core/AppState.h"
#include "records/StoredSpectra.h"

#include <QDialog>

#include <vector>

class MeasurementPlot;
class QLabel;
class QPushButton;

// "Spektra" of a stored result: the spectra of the counts it was computed from, one by one, on
// the measurement plot with the window each was counted in, and what each count was.
class StoredSpectraDialog final : public QDialog {
    Q_OBJECT
public:
    StoredSpectraDialog(std::vector<StoredCount> counts, QWidget* parent = nullptr);

    void ShowCount(int index);
    int shownIndex() const { return index_; }

private:
    std::vector<StoredCount> counts_;
    PlotState plotState_; // the plot's own: the program's plot state is not touched
    MeasurementPlot* plot_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    int index_ = -1;
};
