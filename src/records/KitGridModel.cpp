/*
 * Serves the kit grid to Qt views. setContents swaps in the header texts, the row count and a
 * cell-text callback inside a model reset, and clears the highlight and the mark. data() turns
 * model rows 0..n-1 into grid rows 1..n and asks cell(), which checks bounds before calling the
 * callback. Background colours follow highlight_ and marked_; their setters emit dataChanged for
 * BackgroundRole so views repaint. CopyText builds clipboard text from the same cell().
 */
#include "records/KitGridModel.h"

#include <algorithm>
#include <utility>

void KitGridModel::setContents(QStringList headers, int rows, CellText cellText) {
    beginResetModel();
    headers_ = std::move(headers);
    // A negative count becomes 0, so rowCount() and the index ranges below never go negative.
    rows_ = std::max(0, rows);
    cellText_ = std::move(cellText);
    // Old highlight and mark numbers may not fit the new rows, so both go back to 0 (none) inside
    // the reset.
    highlight_ = 0;
    marked_ = 0;
    endResetModel();
}

QString KitGridModel::cell(int gridRow, int column) const {
    if (gridRow < 1 || gridRow > gridRows() || column < 0 || column >= gridColumns())
        return QString();
    // Without a callback, every cell in range shows "?".
    return cellText_ ? cellText_(gridRow, column) : QStringLiteral("?");
}

void KitGridModel::setHighlightRow(int gridRow) {
    if (gridRow == highlight_)
        return; // the row is already orange: no repaint
    highlight_ = gridRow;
    // The whole grid is repainted, since both the old and the new row change colour; with no rows,
    // index(rowCount() - 1, …) would not be a valid index.
    if (rows_ > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::BackgroundRole});
}

void KitGridModel::setMarkedRow(int gridRow) {
    // There is no early return here, so marking the same row again still repaints; only column 0
    // is repainted because the mark colours only the number cells.
    marked_ = gridRow;
    if (rows_ > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::BackgroundRole});
}

int KitGridModel::ColumnWidthTwips(int column) {
    static const int widths[] = {800, 3400, 2800, 1200};
    // Any column outside 0..3, negative ones included, gets 0.
    return column >= 0 && column < 4 ? widths[column] : 0;
}

Qt::Alignment KitGridModel::ColumnAlignment(int column) {
    return (column == 1 || column == 2 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
}

QString KitGridModel::CopyText(int currentRow, int currentColumn, int lastRow,
                               int lastColumn) const {
    // Example: current column 2 and last column 3 copy columns 0..3, so the kit number comes
    // along.
    const int firstColumn = currentColumn == 2 ? 0 : currentColumn;
    QString text;
    for (int r = currentRow; r <= lastRow; ++r) {
        for (int c = firstColumn; c <= lastColumn; ++c)
            text += cell(r, c) + u'\t';
        text += QStringLiteral("\r\n");
    }
    return text;
}

int KitGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : gridRows();
}

int KitGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : gridColumns();
}

QVariant KitGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Model row 0 is grid row 1, the first kit.
    const int gridRow = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cell(gridRow, column);
    case Qt::TextAlignmentRole:
        return int(ColumnAlignment(column));
    case Qt::BackgroundRole:
        // Number cells take their colour from the mark and all other cells from the highlight, so
        // the two never mix.
        if (column == 0)
            return gridRow == marked_ ? MarkedNumberColour : NumberColour;
        return gridRow == highlight_ ? CurrentRowColour : CellColour;
    case Qt::ForegroundRole:
        return column == 0 ? QColor(Qt::white) : QColor(Qt::black);
    default:
        return {};
    }
}

QVariant KitGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal headers exist; the vertical header gets nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= gridColumns())
        return {};
    if (role == Qt::DisplayRole)
        return headers_[section];
    if (role == Qt::TextAlignmentRole)
        return int(ColumnAlignment(section));
    return {};
}
