#pragma once

#include "archive/ResultsGridModel.h"
#include "archive/SharedResults.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

#include <functional>
#include <list>
#include <set>
#include <unordered_map>
#include <vector>

// The cells of Grid_v while it shows the shared archive ("Všechna pracoviště"): the columns of
// Result as the list of this station shows them, and the station of each row after them. Rows are
// read off the screen's thread in blocks as the view asks for them; a row not read yet shows "…"
// until its block comes. A result deleted at its station stays, drawn struck through.
class SharedResultsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int StationColumn = ResultsGridModel::ColumnCount;
    static constexpr int ColumnCount = ResultsGridModel::ColumnCount + 1;
    static constexpr int BlockRows = 128;
    static constexpr int CachedBlocks = 32;

    static inline const QString NotReadYet = QStringLiteral("…");
    static inline const QColor DeletedColour = QColor(150, 0, 0);

    static QString Header(int column);
    static int ColumnWidthTwips(int column); // 0: hidden

    using Done = std::function<void(bool ok, const QString& error)>;

    explicit SharedResultsModel(SharedResults& source, QObject* parent = nullptr);

    // Reads the first rows of the selection; when they come the model shows them (and then
    // learns how many there are) and says done(true). When they cannot be read the model stays as
    // it was and says done(false, why). A later Select or Cancel drops an answer still to come.
    void Select(const ResultsQuery& query, Done done);
    void Cancel();
    const ResultsQuery& selection() const { return query_; }

    // Every row of the selection read and kept (the report prints them all).
    void ReadAll(Done done);

    int recordCount() const { return count_; }               // rows known so far
    int gridRows() const { return count_ > 0 ? count_ : 1; } // 1: the placeholder row
    // Grid rows are 1-based; columns as in ResultsGridModel, and StationColumn.
    QString cell(int gridRow, int column) const;
    QStringList rowCells(int gridRow) const; // the columns of Result
    // The archived row the grid row shows; nothing when it is not read yet (or the placeholder).
    const SharedResults::Row* archivedRow(int gridRow) const;

    void setPaintedRow(int gridRow);
    int paintedRow() const { return painted_; }
    // The font deleted rows are drawn in, struck through (the grid's own).
    void setCellFont(const QFont& font) { font_ = font; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // A block of the shown selection could not be read (once a selection).
    void readFailed(const QString& error);

private:
    struct Row {
        SharedResults::Row archived;
        QStringList cells; // ColumnCount texts
    };
    using Block = std::vector<Row>;

    static Block MakeBlock(const std::vector<SharedResults::Row>& rows, size_t from, size_t to);
    const Row* row(int gridRow) const;
    void Request(int block) const;
    void Keep(int index, Block block) const;
    void Counted(qint64 count);

    SharedResults& source_;
    ResultsQuery query_;
    quint64 selection_ = 0; // what the shown rows belong to
    quint64 asked_ = 0;     // the selection last asked for (its first rows may be still to come)
    int count_ = 0;
    bool countKnown_ = false;
    bool keepAll_ = false;
    bool failedTold_ = false;
    int painted_ = 0;
    QFont font_;
    mutable std::unordered_map<int, Block> blocks_;
    mutable std::list<int> recent_; // block indexes, most recent first
    mutable std::set<int> pending_;
};
