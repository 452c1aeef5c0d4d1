#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <array>
#include <vector>

// The table Grid_o of the repeated measurement: rows 1..RowCount() of five text columns (number,
// start of the count, counts in the peak window, total counts, live time). The view shows it
// through QTableView; a series of 20 000 rows costs a few megabytes and nothing per repaint.
class RepeatTable final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Columns = 5;
    using Row = std::array<QString, Columns>;

    explicit RepeatTable(QObject* parent = nullptr);

    // SetupRepeatTable: numbered rows 1..count, columns 1..4 empty.
    void Setup(int count);
    int RowCount() const { return int(rows_.size()); }
    // Row r (1-based); an empty row outside the table.
    Row RowAt(int row) const;
    QString Cell(int row, int column) const;
    // Writes a cell of an existing row; false outside the table.
    bool SetCell(int row, int column, const QString& text);
    void SetRow(int row, const Row& cells);
    void AppendRow();

    // One line per row, rows 1 to the last: the five cells joined by ";".
    QStringList Lines() const;
    static QString Line(const Row& row);

    static const std::array<QString, Columns>& Headers();
    static const std::array<int, Columns>& WidthsTwips();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> rows_;
};
