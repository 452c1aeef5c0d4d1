#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <functional>

// The cells of the kit grid. Grid row 0 is the header (the view's horizontal header) and column 0
// the fixed column with the kit number; data rows are grid rows 1..n, model rows 0..n-1. A cell's
// text is made when it is asked for (the grid shows a dozen rows of thousands), by the function
// given with the rows.
class KitGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static inline const QColor CellColour = QColor(192, 255, 192); // BGR C0FFC0
    static inline const QColor CurrentRowColour = QColor(255, 190, 110);
    static inline const QColor NumberColour = QColor(0, 128, 0);       // BGR 008000
    static inline const QColor MarkedNumberColour = QColor(255, 0, 0); // BGR 0000FF

    using QAbstractTableModel::QAbstractTableModel;

    // The text of a cell of a data row: grid row 1..rows, column 0..headers - 1.
    using CellText = std::function<QString(int gridRow, int column)>;
    // Replaces everything: header texts, the number of data rows and their cells.
    void setContents(QStringList headers, int rows, CellText cellText);

    int gridRows() const { return rows_; } // data rows
    int gridColumns() const { return int(headers_.size()); }
    QString cell(int gridRow, int column) const;
    QStringList headers() const { return headers_; }

    // Cells of this grid row (columns 1 and beyond) orange, all others light green.
    void setHighlightRow(int gridRow);
    int highlightRow() const { return highlight_; }
    // Number cell of this grid row red, every other number cell green; 0: none red.
    void setMarkedRow(int gridRow);
    int markedRow() const { return marked_; }

    // Width in twips of each column; 0 for the hidden columns 4 and beyond.
    static int ColumnWidthTwips(int column);
    static Qt::Alignment ColumnAlignment(int column);

    // The clipboard text of a selection: rows from the current one to the last selected, cells
    // from the current column (from column 0 when the current column is 2) to the last selected,
    // each cell followed by a Tab and each row by CR LF.
    QString CopyText(int currentRow, int currentColumn, int lastRow, int lastColumn) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    int rows_ = 0;
    CellText cellText_;
    int highlight_ = 0;
    int marked_ = 0;
};
