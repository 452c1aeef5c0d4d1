#pragma once

#include "core/AppState.h"
#include "records/StoredSpectra.h"

#include <QDialog>

#include <functional>
#include <vector>

class MeasurementPlot;
class QLabel;
class QPushButton;

// "Spektra" of a stored result: the spectra of the counts it was computed from, one by one, on
// the measurement plot with the window each was counted in, and what each count was.
class StoredSpectraDialog final : public QDialog {
    Q_OBJECT
public:
    // Saves the count at this position (0-based) in the open formats; none: no such button.
    using Save = std::function<void(int index)>;

    StoredSpectraDialog(std::vector<StoredCount> counts, QWidget* parent = nullptr, Save save = {});

    void ShowCount(int index);
    int shownIndex() const { return index_; }

private:
    std::vector<StoredCount> counts_;
    PlotState plotState_; // the plot's own: the program's plot state is not touched
    MeasurementPlot* plot_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* save_ = nullptr; // "Uložit N42/SPE", in a row of its own below the others
    int index_ = -1;
};
