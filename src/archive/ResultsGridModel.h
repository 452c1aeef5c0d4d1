#pragma once

#include "archive/ResultsQuery.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QLocale>
#include <QStringList>

#include <array>
#include <list>
#include <unordered_map>
#include <vector>

// The cells of the results grid Grid_v: every column of the table Result in table order, one
// data row per result of the selection, or one placeholder row of "?" when it has none. When the
// selection changes, its first block of rows is read and, if that is full, the results are counted;
// rows are read from the database in blocks as the view asks for them, and only a few blocks are
// kept, so a list of a million results costs no more memory than a list of a hundred.
class Database;

class ResultsGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 17;
    static constexpr int BlockRows = 128;
    static constexpr int CachedBlocks = 32;

    static inline const QColor CellColour = QColor(192, 255, 192);
    static inline const QColor PaintedColour = QColor(255, 190, 110);

    // The table's columns in their order: ID, Datum_Mereni, ... Spod_3, Horn_3.
    static const QStringList& ColumnNames();
    static QString Header(int column);
    static int ColumnWidthTwips(int column); // 0: hidden
    static Qt::Alignment ColumnAlignment(int column);

    // Datum_Mereni as the list shows it: day.month.year and the time, the date alone at exactly
    // midnight; the locale's date separator.
    static QString DateText(const QDateTime& dateTime, const QLocale& locale = QLocale());
    // A stored ID as the list shows it, whatever its type ("?" for none).
    static QString IdText(const QVariant& value);
    // A stored value of a column as the list shows it (the rows of the shared archive are shown
    // by the same rule), with the locale's date separator (DateSeparatorOf).
    static QString CellText(int column, const QVariant& value, const QString& dateSeparator);
    static QString DateSeparatorOf(const QLocale& locale = QLocale());

    using QAbstractTableModel::QAbstractTableModel;

    // Counts the results of the query on the connection and shows them from the first one. On a
    // failure the list stays as it was and the error text is set.
    bool setSelection(const Database& db, const ResultsQuery& query, QString* error);
    const ResultsQuery& selection() const { return query_; }
    // Reads the selection again (after a deletion): its count and its rows.
    bool refresh(QString* error);

    int recordCount() const { return count_; }               // n
    int gridRows() const { return count_ > 0 ? count_ : 1; } // data rows; 1 when empty
    // Grid rows are 1-based, as in the grid (row 0 is the header).
    QString cell(int gridRow, int column) const;
    QStringList rowCells(int gridRow) const;
    // The SQLite row the grid row shows; 0 for the placeholder row (or a row that vanished).
    qint64 rowKey(int gridRow) const;

    // The cells of this grid row (columns 1 and beyond) painted orange; 0 none.
    void setPaintedRow(int gridRow);
    int paintedRow() const { return painted_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row {
        qint64 key = 0;
        std::array<QString, ColumnCount> cells;
    };
    using Block = std::vector<Row>;

    bool countRows(const Database& db, const ResultsQuery& query, int* count, QString* error) const;
    // One block of rows of the selection (rows index * BlockRows on), the cells as shown.
    bool readBlock(const Database& db, const ResultsQuery& query, int index, Block* rows,
                   QString* error) const;
    const Row* row(int gridRow) const;
    const Block& block(int index) const;
    void clearCache();

    const Database* db_ = nullptr;
    ResultsQuery query_;
    int count_ = 0;
    int painted_ = 0;
    mutable std::unordered_map<int, Block> blocks_;
    mutable std::list<int> recent_; // block indexes, most recent first
    const Block empty_{};
};
