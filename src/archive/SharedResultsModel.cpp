/*
 * Shows the rows of a shared-archive selection in a Qt table, with the station in a column after
 * the ResultsGridModel columns. Select asks SharedResults for the first block under a new
 * selection id. Only when that block arrives does it reset the model and forget the previous
 * selection. If the block was full, it then asks for the total count. Later rows are read on
 * demand: row() looks for the row's block and otherwise calls Request, whose answer Keep stores
 * and dataChanged announces. Keep drops the least recently used block beyond CachedBlocks unless
 * ReadAll set keepAll_. Each answer carries the id it was asked under and is dropped when that id
 * no longer matches.
 */
#include "archive/SharedResultsModel.h"

#include <algorithm>
#include <limits>

QString SharedResultsModel::Header(int column) {
    return column == StationColumn ? QStringLiteral("Pracoviště")
                                   : ResultsGridModel::Header(column);
}

int SharedResultsModel::ColumnWidthTwips(int column) {
    // The station takes its room from the user's and the kit's columns (the kit's gives way to
    // the scroll bar).
    switch (column) {
    // Column 2 is narrowed and the station column is added; every other column keeps the width
    // ResultsGridModel gives it.
    case 2:
        return 1350;
    case StationColumn:
        return 1800;
    default:
        return ResultsGridModel::ColumnWidthTwips(column);
    }
}

SharedResultsModel::SharedResultsModel(SharedResults& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {}

// Builds display rows for rows[from, to), with the precondition from <= to <= rows.size(). The
// date separator is fetched once per block, and each cell's text is formatted once here rather
// than on every paint. The station is appended last, so cells[StationColumn] is the station.
SharedResultsModel::Block SharedResultsModel::MakeBlock(const std::vector<SharedResults::Row>& rows,
                                                        size_t from, size_t to) {
    const QString separator = ResultsGridModel::DateSeparatorOf();
    Block block;
    block.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
        Row row;
        row.archived = rows[i];
        for (int c = 0; c < ResultsGridModel::ColumnCount; ++c)
            row.cells << ResultsGridModel::CellText(c, row.archived.values.value(c), separator);
        row.cells << row.archived.key.station;
        block.push_back(std::move(row));
    }
    return block;
}

// The new selection replaces the shown one only inside the answer callback, so a failed or dropped
// read leaves the grid untouched.
void SharedResultsModel::Select(const ResultsQuery& query, Done done) {
    // An earlier selection still on its way is no longer wanted; the shown one stays until the
    // new one has come.
    if (asked_ != 0 && asked_ != selection_)
        source_.Forget(asked_);
    // asked_ is set before the read so the callback can tell whether a later Select or Cancel has
    // superseded it.
    const quint64 asked = asked_ = source_.NewSelection();
    // Offset 0 and BlockRows rows are read; -1 is passed as the known total, as Request does while
    // the count is unknown.
    source_.ReadRows(asked, query, 0, BlockRows, -1, this,
                     [this, asked, query,
                      done](const SharedResults::Answer<std::vector<SharedResults::Row>>& a) {
                         // A later Select or Cancel moved asked_, so this answer is not wanted.
                         if (asked != asked_)
                             return;
                         if (!a.value) {
                             // asked_ falls back to the shown selection, so a later Select or
                             // Cancel does not forget the selection still on screen.
                             asked_ = selection_;
                             if (done)
                                 done(false, a.error);
                             return;
                         }
                         // The old selection is released only now that its replacement has
                         // arrived.
                         if (selection_ != 0)
                             source_.Forget(selection_);
                         const std::vector<SharedResults::Row>& rows = *a.value;
                         beginResetModel();
                         query_ = query;
                         selection_ = asked;
                         blocks_.clear();
                         recent_.clear();
                         pending_.clear();
                         keepAll_ = false;
                         failedTold_ = false;
                         painted_ = 0;
                         count_ = int(rows.size());
                         // A short first block is the whole selection. For example, 40 rows means
                         // count_ 40 is final. With exactly 128 rows, count_ stays 128 until
                         // CountRows answers.
                         countKnown_ = rows.size() < size_t(BlockRows);
                         if (!rows.empty())
                             Keep(0, MakeBlock(rows, 0, rows.size()));
                         endResetModel();
                         if (done)
                             done(true, QString());
                         if (countKnown_)
                             return;
                         source_.CountRows(asked, query, this,
                                           [this, asked](const SharedResults::Answer<qint64>& c) {
                                               // A newer selection has been shown meanwhile, so
                                               // this count is not for it.
                                               if (asked != selection_)
                                                   return;
                                               if (c.value)
                                                   Counted(*c.value);
                                               else if (!c.error.isEmpty() && !failedTold_) {
                                                   failedTold_ = true;
                                                   emit readFailed(c.error);
                                               }
                                           });
                     });
}

// Drops a read still on its way. Its callback then sees asked_ != asked and returns, so the shown
// selection stays.
void SharedResultsModel::Cancel() {
    if (asked_ != 0 && asked_ != selection_)
        source_.Forget(asked_);
    asked_ = selection_;
}

void SharedResultsModel::Counted(qint64 count) {
    countKnown_ = true;
    // The count is clamped to int, since the model's rows are ints.
    const int rows = int(std::min<qint64>(count, std::numeric_limits<int>::max()));
    // The first block was full, so the placeholder row is not shown: the rest is appended.
    if (rows <= count_ || count_ == 0)
        return;
    // For example, with a full first block (count_ 128) and a count of 500, rows 128..499 are
    // inserted. Their blocks are not read yet, so they show NotReadYet until Request fills them.
    beginInsertRows(QModelIndex(), count_, rows - 1);
    count_ = rows;
    endInsertRows();
}

// With no selection shown there is nothing to read, and the call reports success at once.
void SharedResultsModel::ReadAll(Done done) {
    if (selection_ == 0) {
        if (done)
            done(true, QString());
        return;
    }
    // Set before any read so that Keep stops evicting blocks from now until the next Select.
    keepAll_ = true;
    bool whole = countKnown_;
    // The selection is already whole when the count is known and every block is held. For example,
    // a count of 300 needs blocks 0, 1 and 2.
    for (int b = 0; whole && b * BlockRows < count_; ++b)
        whole = blocks_.count(b) > 0;
    if (whole) {
        if (done)
            done(true, QString());
        return;
    }
    const quint64 selection = selection_;
    // Reads from offset 0 with -1 rows and -1 total, then refills every block from that single
    // answer.
    source_.ReadRows(
        selection, query_, 0, -1, -1, this,
        [this, selection, done](const SharedResults::Answer<std::vector<SharedResults::Row>>& a) {
            // The selection changed while reading, so this counts as a failure with no text.
            if (selection != selection_) {
                if (done)
                    done(false, QString());
                return;
            }
            if (!a.value) {
                if (done)
                    done(false, a.error);
                return;
            }
            const std::vector<SharedResults::Row>& rows = *a.value;
            beginResetModel();
            blocks_.clear();
            recent_.clear();
            pending_.clear();
            // Rows are split into BlockRows pieces, for example 300 rows into 128, 128 and 44.
            // keepAll_ stops Keep from evicting any of them.
            for (size_t from = 0; from < rows.size(); from += BlockRows)
                Keep(int(from / BlockRows),
                     MakeBlock(rows, from, std::min(rows.size(), from + BlockRows)));
            count_ = int(rows.size());
            countKnown_ = true;
            endResetModel();
            if (done)
                done(true, QString());
        });
}

// The function is const so row() can call it; blocks_ and recent_ are mutable. A new index goes to
// the front of recent_, and at CachedBlocks the back, which is least recently used, is erased.
// Replacing a block that is already held does not touch recent_.
void SharedResultsModel::Keep(int index, Block block) const {
    if (!blocks_.count(index)) {
        if (!keepAll_ && int(recent_.size()) >= CachedBlocks) {
            blocks_.erase(recent_.back());
            recent_.pop_back();
        }
        recent_.push_front(index);
    }
    blocks_[index] = std::move(block);
}

// pending_ keeps a block from being asked for twice while its read is on the way. const_cast lets
// row(), which is const, start the read and update the model when it arrives.
void SharedResultsModel::Request(int index) const {
    if (selection_ == 0 || pending_.count(index))
        return;
    pending_.insert(index);
    auto* self = const_cast<SharedResultsModel*>(this);
    const quint64 selection = selection_;
    source_.ReadRows(
        selection, query_, qint64(index) * BlockRows, BlockRows, countKnown_ ? count_ : -1, self,
        [self, selection, index](const SharedResults::Answer<std::vector<SharedResults::Row>>& a) {
            if (selection != self->selection_)
                return;
            // Clearing the pending mark lets a failed block be asked for again by the next row()
            // that needs it.
            self->pending_.erase(index);
            if (!a.value) {
                // A block that could not be read is asked for again when it is next shown.
                if (!a.error.isEmpty() && !self->failedTold_) {
                    self->failedTold_ = true;
                    emit self->readFailed(a.error);
                }
                return;
            }
            const std::vector<SharedResults::Row>& rows = *a.value;
            self->Keep(index, MakeBlock(rows, 0, rows.size()));
            const int first = index * BlockRows;
            // The range is clamped to count_. For example, with a count of 300, block 2 covers
            // rows 256..299 and so repaints rows 256..299 only.
            const int last = std::min(self->count_, first + BlockRows) - 1;
            if (last >= first)
                emit self->dataChanged(self->index(first, 0), self->index(last, ColumnCount - 1));
        });
}

// Grid rows are 1-based. For example, gridRow 200 gives i 199, block 1 and place 71 in that block.
const SharedResultsModel::Row* SharedResultsModel::row(int gridRow) const {
    if (count_ == 0 || gridRow < 1 || gridRow > count_)
        return nullptr;
    const int i = gridRow - 1;
    const int index = i / BlockRows;
    const auto found = blocks_.find(index);
    if (found == blocks_.end()) {
        Request(index);
        return nullptr;
    }
    // Moves the block to the front of recent_, so blocks being shown are evicted last.
    recent_.remove(index);
    recent_.push_front(index);
    const size_t inBlock = size_t(i % BlockRows);
    // A block may hold fewer than BlockRows rows, for example the last block or a short answer.
    return inBlock < found->second.size() ? &found->second[inBlock] : nullptr;
}

QString SharedResultsModel::cell(int gridRow, int column) const {
    if (gridRow < 1 || gridRow > gridRows() || column < 0 || column >= ColumnCount)
        return QString();
    // An empty selection shows one row of "?" in every column.
    if (count_ == 0)
        return QStringLiteral("?");
    const Row* r = row(gridRow);
    return r ? r->cells[column] : NotReadYet;
}

// Returns the ResultsGridModel columns only, without the station.
QStringList SharedResultsModel::rowCells(int gridRow) const {
    QStringList cells;
    if (gridRow < 1 || gridRow > gridRows())
        return cells;
    for (int c = 0; c < ResultsGridModel::ColumnCount; ++c)
        cells << cell(gridRow, c);
    return cells;
}

const SharedResults::Row* SharedResultsModel::archivedRow(int gridRow) const {
    const Row* r = row(gridRow);
    return r ? &r->archived : nullptr;
}

// painted_ 0 means no row is painted. Both the old row and the new row have their background
// repainted, from column 1 on, which is the only range data() paints.
void SharedResultsModel::setPaintedRow(int gridRow) {
    if (gridRow == painted_)
        return;
    const int before = painted_;
    painted_ = gridRow;
    for (int r : {before, gridRow})
        if (r >= 1 && r <= gridRows())
            emit dataChanged(index(r - 1, 1), index(r - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

int SharedResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : gridRows();
}

int SharedResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SharedResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // View rows are 0-based; gridRow is 1-based as cell() expects.
    const int gridRow = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cell(gridRow, column);
    case Qt::TextAlignmentRole:
        return int(column == StationColumn ? Qt::AlignLeft | Qt::AlignVCenter
                                           : ResultsGridModel::ColumnAlignment(column));
    case Qt::BackgroundRole:
        return gridRow == painted_ && column >= 1 ? ResultsGridModel::PaintedColour
                                                  : ResultsGridModel::CellColour;
    case Qt::ForegroundRole: {
        // Rows not read yet draw in black until their block arrives.
        const SharedResults::Row* r = archivedRow(gridRow);
        return r && r->deleted ? DeletedColour : QColor(Qt::black);
    }
    case Qt::FontRole: {
        const SharedResults::Row* r = archivedRow(gridRow);
        if (!r || !r->deleted)
            return {};
        // The font comes from setCellFont, so struck rows match the grid's font.
        QFont struck = font_;
        struck.setStrikeOut(true);
        return struck;
    }
    default:
        return {};
    }
}

QVariant SharedResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Header(section);
    if (role == Qt::TextAlignmentRole)
        return int(section == StationColumn ? Qt::AlignLeft | Qt::AlignVCenter
                                            : ResultsGridModel::ColumnAlignment(section));
    return {};
}
