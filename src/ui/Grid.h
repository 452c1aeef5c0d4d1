#pragma once

#include <QAbstractItemView>
#include <QColor>

#include <functional>

class QTableView;

// What the program's grids share (the kit register's Grid and the results list's Grid_v): light
// green cells between dark green lines under a green header of white bold captions, no editing,
// no row header, rows and columns of fixed size (sizing rows to their contents would read every
// row of a long list), and the column widths of the model, a width of 0 hiding a column whose
// values stay in the model.
namespace Grid {

struct Look {
    double pointSize = 9;
    int rowHeightPx = 24;
    QAbstractItemView::SelectionMode selectionMode = QAbstractItemView::SingleSelection;
    bool selectRows = false;
    QColor selectionBackground; // of the selected cells
    QColor selectionText;
};

void SetUp(QTableView* grid, const Look& look);

// Column widths in twips, as the model gives them for columns 0..columns-1.
void SetColumnWidths(QTableView* grid, int columns, const std::function<int(int)>& widthTwips);

} // namespace Grid
