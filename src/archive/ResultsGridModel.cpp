/*
 * Turns a selection of the Result table into the text of the grid's cells and serves it to a Qt
 * view without holding the whole selection. setSelection reads block 0 (BlockRows rows) and counts
 * the rows only when that block is full, then resets the model. Later, row() maps a 1-based grid
 * row to a block and an offset, and block() reads missing blocks on demand. It keeps at most
 * CachedBlocks of them, dropping the least recently used. data() gives the display text, alignment
 * and a background colour, with the painted row in orange. The static helpers apply the same cell
 * formatting for other callers.
 */
#include "archive/ResultsGridModel.h"

#include "core/NumberText.h"
#include "records/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Falls back to a fixed Czech text when the driver gives an empty error, so a failure never
// reports an empty message.
QString ErrorText(const QSqlQuery& query) {
    const QString text = query.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("neznámá chyba databáze") : text;
}

// Binds positionally, so the values must be in the order of the ? placeholders in the statement.
void Bind(QSqlQuery& query, const QVariantList& values) {
    for (const QVariant& value : values)
        query.addBindValue(value);
}

// Formats a sample date in the locale's short format and takes its first character that is neither
// a digit nor a space. For example, a form like 22/11/01 gives "/". It returns "." when there is
// no such character.
QString DateSeparator(const QLocale& locale) {
    const QString sample = locale.toString(QDate(2001, 11, 22), QLocale::ShortFormat);
    for (QChar c : sample)
        if (!c.isDigit() && !c.isSpace())
            return QString(c);
    return QStringLiteral(".");
}

// Datum_Mereni as the program stores it, "yyyy-MM-dd HH:mm:ss", read without the cost of a
// general date parser (a list shows thousands of them); any other text the slow way.
QDateTime StoredDateTime(const QString& text) {
    // Returns -1 on any non-digit. That makes the QDate or QTime invalid, so the text drops to the
    // general parser below.
    auto number = [&text](int at, int length) {
        int value = 0;
        for (int i = at; i < at + length; ++i) {
            const QChar c = text[i];
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    // Only the exact stored shape takes the fast path: 19 characters, with dashes at 4 and 7, a
    // space at 10 and colons at 13 and 16.
    if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' &&
        text[13] == u':' && text[16] == u':') {
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    return Database::DateTimeFromText(text);
}

void AppendTwoDigits(QString& text, int value) {
    // Expects 0..99 and always writes two digits, so 7 becomes "07".
    text += QChar(u'0' + value / 10);
    text += QChar(u'0' + value % 10);
}

// Day and month are zero-padded, and the year is written as a plain number. The time is appended
// only when it is not exactly 00:00:00.
QString FormatDate(const QDateTime& dateTime, const QString& separator) {
    const QDate d = dateTime.date();
    QString text;
    text.reserve(19);
    AppendTwoDigits(text, d.day());
    text += separator;
    AppendTwoDigits(text, d.month());
    text += separator;
    text += QString::number(d.year());
    const QTime t = dateTime.time();
    if (t == QTime(0, 0, 0))
        return text;
    text += u' ';
    AppendTwoDigits(text, t.hour());
    text += u':';
    AppendTwoDigits(text, t.minute());
    text += u':';
    AppendTwoDigits(text, t.second());
    return text;
}

// A column value as the list shows it; "?" for an empty (null) value.
QString CellText(int column, const QVariant& value, const QString& dateSeparator) {
    if (value.isNull())
        return QStringLiteral("?");
    switch (column) {
    // Datum_Mereni text that cannot be read as a date is shown exactly as stored.
    case 1: {
        const QString text = value.toString();
        const QDateTime when = StoredDateTime(text);
        return when.isValid() ? FormatDate(when, dateSeparator) : text;
    }
    case 2:
    case 3:
    case 5:
        return value.toString();
    // ID and Metoda: a double (as the shared archive may give them) is written by PlainDecimal; an
    // integer or text goes through toString unchanged.
    case 0:
    case 4:
        if (value.typeId() == QMetaType::Double)
            return NumberText::PlainDecimal(float(value.toDouble()));
        return value.toString();
    // Every remaining column is a measured value, shown through float by PlainDecimal.
    default:
        return NumberText::PlainDecimal(float(value.toDouble()));
    }
}

} // namespace

// The column index used by CellText, Header, ColumnWidthTwips and ColumnAlignment is the position
// in this list. readBlock selects these names after rowid, so column c is query value c + 1.
const QStringList& ResultsGridModel::ColumnNames() {
    static const QStringList names = {
        QStringLiteral("ID"),         QStringLiteral("Datum_Mereni"), QStringLiteral("Uzivatel_M"),
        QStringLiteral("Nazev_Kitu"), QStringLiteral("Metoda"),       QStringLiteral("Nuklid"),
        QStringLiteral("Spod_1"),     QStringLiteral("Spod_2"),       QStringLiteral("Horn_1"),
        QStringLiteral("Horn_2"),     QStringLiteral("Cistota"),      QStringLiteral("Necistota"),
        QStringLiteral("Pozadi"),     QStringLiteral("Par_1"),        QStringLiteral("Par_2"),
        QStringLiteral("Spod_3"),     QStringLiteral("Horn_3")};
    return names;
}

QString ResultsGridModel::Header(int column) {
    switch (column) {
    case 1:
        return QStringLiteral("Čas měření");
    case 2:
        return QStringLiteral("Měřil");
    case 3:
        return QStringLiteral("Kit");
    case 4:
        return QStringLiteral("Met.");
    case 5:
        return QStringLiteral("Nuklid");
    default:
        return QString();
    }
}

// A width of 0 hides the column, so ID and every column from Nuklid on are hidden.
int ResultsGridModel::ColumnWidthTwips(int column) {
    switch (column) {
    case 1:
    case 2:
        return 2100;
    case 3:
        return 3100;
    case 4:
        return 600;
    default:
        return 0;
    }
}

Qt::Alignment ResultsGridModel::ColumnAlignment(int column) {
    return (column == 0 || column == 4 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Uses the column 0 rule; no separator is needed because that column is never a date.
QString ResultsGridModel::IdText(const QVariant& value) {
    return CellText(0, value, QString());
}

QString ResultsGridModel::CellText(int column, const QVariant& value,
                                   const QString& dateSeparator) {
    return ::CellText(column, value, dateSeparator);
}

QString ResultsGridModel::DateSeparatorOf(const QLocale& locale) {
    return DateSeparator(locale);
}

QString ResultsGridModel::DateText(const QDateTime& dateTime, const QLocale& locale) {
    return FormatDate(dateTime, DateSeparator(locale));
}

// Expects exactly one result row holding the count. A failed exec or a missing row is reported as
// an error.
bool ResultsGridModel::countRows(const Database& db, const ResultsQuery& query, int* count,
                                 QString* error) const {
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    if (!q.prepare(query.countStatement())) {
        if (error)
            *error = ErrorText(q);
        return false;
    }
    Bind(q, query.values());
    if (!q.exec() || !q.next()) {
        if (error)
            *error = ErrorText(q);
        return false;
    }
    *count = q.value(0).toInt();
    return true;
}

// Reads the rows index * BlockRows onwards with LIMIT and OFFSET, under the same WHERE and ORDER
// BY as the count. The offset is computed in qint64 because in int it would overflow from block
// 16,777,216 on (128 rows each).
bool ResultsGridModel::readBlock(const Database& db, const ResultsQuery& query, int index,
                                 Block* rows, QString* error) const {
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    const QString statement = QStringLiteral("SELECT rowid, ") +
                              ColumnNames().join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM Result") + query.whereClause() +
                              query.orderClause() + QStringLiteral(" LIMIT ? OFFSET ?");
    if (!q.prepare(statement)) {
        if (error)
            *error = ErrorText(q);
        return false;
    }
    Bind(q, query.values());
    // These two values follow the query's own, to match the LIMIT ? OFFSET ? that ends the
    // statement.
    q.addBindValue(BlockRows);
    q.addBindValue(qint64(index) * BlockRows);
    if (!q.exec()) {
        if (error)
            *error = ErrorText(q);
        return false;
    }
    // The output is cleared only once the statement has run, so a failed prepare or exec leaves it
    // untouched.
    rows->clear();
    rows->reserve(BlockRows);
    // The separator is looked up once per block, not once per cell.
    const QString dateSeparator = DateSeparator(QLocale());
    while (q.next()) {
        Row row;
        row.key = q.value(0).toLongLong();
        for (int c = 0; c < ColumnCount; ++c)
            row.cells[size_t(c)] = CellText(c, q.value(c + 1), dateSeparator);
        rows->push_back(std::move(row));
    }
    // An error while stepping ends the loop like the end of the data; it is caught here so a
    // cut-short block is reported as a failure.
    if (q.lastError().isValid()) {
        if (error)
            *error = ErrorText(q);
        return false;
    }
    return true;
}

bool ResultsGridModel::setSelection(const Database& db, const ResultsQuery& query, QString* error) {
    if (!db.isOpen()) {
        if (error)
            *error = QStringLiteral("Databáze výsledků není otevřena.");
        return false;
    }
    // The first block is read at once, as the list shows it straight away; a selection that
    // does not fill it is counted by it, and only a longer one is counted on its own.
    Block first;
    if (!readBlock(db, query, 0, &first, error))
        return false;
    // For example, a selection of 40 rows gets count 40 with no COUNT query. One of exactly 128 or
    // more runs countRows.
    int count = int(first.size());
    if (count >= BlockRows && !countRows(db, query, &count, error))
        return false;
    // The model's state changes only here, after every read has succeeded, so a failure above
    // leaves the view as it was.
    beginResetModel();
    db_ = &db;
    query_ = query;
    count_ = count;
    painted_ = 0;
    clearCache();
    // Block 0 is entered in recent_ as well as in blocks_, so eviction in block() finds every
    // cached block in the list.
    recent_.push_front(0);
    blocks_[0] = std::move(first);
    endResetModel();
    return true;
}

bool ResultsGridModel::refresh(QString* error) {
    if (!db_) {
        if (error)
            *error = QStringLiteral("Databáze výsledků není otevřena.");
        return false;
    }
    return setSelection(*db_, query_, error);
}

void ResultsGridModel::clearCache() {
    blocks_.clear();
    recent_.clear();
}

// On a hit, the index moves to the front of recent_. On a miss, the block is read and, with the
// cache full, the least recent block is erased first. The returned reference stays valid only
// until a later call evicts the block or the cache is cleared.
const ResultsGridModel::Block& ResultsGridModel::block(int index) const {
    const auto found = blocks_.find(index);
    if (found != blocks_.end()) {
        recent_.remove(index);
        recent_.push_front(index);
        return found->second;
    }
    Block rows;
    // A block that cannot be read is not kept, so it is read again when next shown.
    if (!db_ || !db_->isOpen() || !readBlock(*db_, query_, index, &rows, nullptr))
        return empty_;
    if (int(recent_.size()) >= CachedBlocks) {
        blocks_.erase(recent_.back());
        recent_.pop_back();
    }
    recent_.push_front(index);
    return blocks_[index] = std::move(rows);
}

// For example, gridRow 300 gives i = 299, block 2, offset 43. Returns null for the placeholder
// row, or when the block is shorter than expected because rows vanished since counting.
const ResultsGridModel::Row* ResultsGridModel::row(int gridRow) const {
    if (count_ == 0 || gridRow < 1 || gridRow > count_)
        return nullptr;
    const int i = gridRow - 1;
    const Block& rows = block(i / BlockRows);
    const size_t inBlock = size_t(i % BlockRows);
    return inBlock < rows.size() ? &rows[inBlock] : nullptr;
}

// Returns empty text outside the grid, and "?" for the placeholder row or a row that could not be
// read.
QString ResultsGridModel::cell(int gridRow, int column) const {
    if (gridRow < 1 || gridRow > gridRows() || column < 0 || column >= ColumnCount)
        return QString();
    const Row* r = row(gridRow);
    return r ? r->cells[size_t(column)] : QStringLiteral("?");
}

QStringList ResultsGridModel::rowCells(int gridRow) const {
    QStringList cells;
    if (gridRow < 1 || gridRow > gridRows())
        return cells;
    const Row* r = row(gridRow);
    for (int c = 0; c < ColumnCount; ++c)
        cells << (r ? r->cells[size_t(c)] : QStringLiteral("?"));
    return cells;
}

qint64 ResultsGridModel::rowKey(int gridRow) const {
    const Row* r = row(gridRow);
    return r ? r->key : 0;
}

// Repaints the old and the new row, columns 1 onward only, since column 0 is never painted. Row 0
// and rows beyond the grid are skipped.
void ResultsGridModel::setPaintedRow(int gridRow) {
    if (gridRow == painted_)
        return;
    const int before = painted_;
    painted_ = gridRow;
    for (int r : {before, gridRow})
        if (r >= 1 && r <= gridRows())
            Q_EMIT dataChanged(index(r - 1, 1), index(r - 1, ColumnCount - 1),
                               {Qt::BackgroundRole});
}

// A flat table: no item has children.
int ResultsGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : gridRows();
}

int ResultsGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultsGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Model row 0 is grid row 1.
    const int gridRow = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cell(gridRow, column);
    case Qt::TextAlignmentRole:
        return int(ColumnAlignment(column));
    case Qt::BackgroundRole:
        return gridRow == painted_ && column >= 1 ? PaintedColour : CellColour;
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    default:
        return {};
    }
}

// Only horizontal headers are given; rows have no header text.
QVariant ResultsGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Header(section);
    if (role == Qt::TextAlignmentRole)
        return int(ColumnAlignment(section));
    return {};
}
