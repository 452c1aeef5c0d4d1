/*
 * Holds the repeated-measurement table as a vector of five-string rows and presents it to Qt views
 * as a flat table model. The 1-based accessors used by the screen map row r onto vector position
 * r-1 and Qt model row r-1. Every writer emits a reset, insert or dataChanged signal, so an
 * attached view repaints only what changed. Lines and Line turn the rows into semicolon-joined
 * text.
 */
#include "repeat/RepeatTable.h"

RepeatTable::RepeatTable(QObject* parent) : QAbstractTableModel(parent) {}

const std::array<QString, RepeatTable::Columns>& RepeatTable::Headers() {
    static const std::array<QString, Columns> headers = {
        QStringLiteral("č"), QStringLiteral("čas měření"), QStringLiteral("N-ROI [Imp]"),
        QStringLiteral("N-INT [Imp]"), QStringLiteral("T [s]")};
    return headers;
}

const std::array<int, RepeatTable::Columns>& RepeatTable::WidthsTwips() {
    static const std::array<int, Columns> widths = {600, 2000, 1150, 1150, 800};
    return widths;
}

// All rows are replaced inside one model reset, and a negative count gives an empty table. Column
// 0 holds the row number, so Setup(3) gives rows "1", "2" and "3" with columns 1..4 empty.
void RepeatTable::Setup(int count) {
    beginResetModel();
    rows_.assign(size_t(std::max(count, 0)), Row{});
    for (size_t r = 0; r < rows_.size(); ++r)
        rows_[r][0] = QString::number(r + 1);
    endResetModel();
}

RepeatTable::Row RepeatTable::RowAt(int row) const {
    // Row 0, a negative row or a row past RowCount yields an empty Row instead of failing.
    return row >= 1 && row <= RowCount() ? rows_[size_t(row - 1)] : Row{};
}

QString RepeatTable::Cell(int row, int column) const {
    // A column outside 0..4 gives an empty string, and an out-of-range row falls through to
    // RowAt's empty row.
    return column >= 0 && column < Columns ? RowAt(row)[size_t(column)] : QString();
}

bool RepeatTable::SetCell(int row, int column, const QString& text) {
    if (row < 1 || row > RowCount() || column < 0 || column >= Columns)
        return false;
    rows_[size_t(row - 1)][size_t(column)] = text;
    // Qt indices are 0-based, so the 1-based row r is model row r-1.
    const QModelIndex cell = index(row - 1, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

void RepeatTable::SetRow(int row, const Row& cells) {
    if (row < 1 || row > RowCount())
        return;
    rows_[size_t(row - 1)] = cells;
    // The whole row is reported as one changed range, columns 0 to 4.
    emit dataChanged(index(row - 1, 0), index(row - 1, Columns - 1), {Qt::DisplayRole});
}

void RepeatTable::AppendRow() {
    // The new row's position is RowCount() taken before the push_back, which is why the push must
    // sit between beginInsertRows and endInsertRows.
    beginInsertRows({}, RowCount(), RowCount());
    rows_.push_back(Row{});
    endInsertRows();
}

QString RepeatTable::Line(const Row& row) {
    QString line;
    for (int c = 0; c < Columns; ++c) {
        // The separator goes only between cells, so five cells give four semicolons and no
        // trailing one, and an empty cell shows as ";;".
        if (c > 0)
            line += u';';
        line += row[size_t(c)];
    }
    return line;
}

QStringList RepeatTable::Lines() const {
    QStringList lines;
    lines.reserve(RowCount());
    for (const Row& row : rows_)
        lines << Line(row);
    return lines;
}

int RepeatTable::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent index has no children.
    return parent.isValid() ? 0 : RowCount();
}

int RepeatTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant RepeatTable::data(const QModelIndex& index, int role) const {
    // An invalid index or a row past the end gives an empty variant, which views show as a blank
    // cell.
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    if (role == Qt::DisplayRole)
        return rows_[size_t(index.row())][size_t(index.column())];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant RepeatTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal headers get text; vertical headers and out-of-range sections get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns)
        return {};
    if (role == Qt::DisplayRole)
        return Headers()[size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
