/*
 * Builds PostgreSQL statements that page through the vysledky view, count its rows and fetch the
 * spektrum rows of one result, and turns their text answers back into typed values. The filter and
 * the order mirror ResultsQuery. Every value goes through Parameters, whose add calls number the
 * placeholders in the order they appear in the SQL text. Rows can read a page from the end of the
 * selection in descending order, and ArchiveReader then reverses the answer. Text columns are
 * typed by fixed tables, falling back to text when a number does not parse.
 */
#include "archiveread/ArchiveListStatements.h"

#include "archive/ResultsGridModel.h"

#include <algorithm>

namespace ArchiveListStatements {

namespace {

using Value = ArchiveConnection::Value;

// How a column of Result comes back: as SQLite types it in a station's file.
enum class Type { Integer, Real, Text, Bool, Bytes };

// Positions follow ResultsGridModel::ColumnNames; any column past 5 is read as a real.
Type ResultColumnType(int column) {
    switch (column) {
    case 0: // ID
    case 4: // Metoda
        return Type::Integer;
    case 1: // Datum_Mereni, as the station's text
    case 2:
    case 3:
    case 5:
        return Type::Text;
    default:
        return Type::Real;
    }
}

// A null column gives an empty QVariant, a number that fails to parse is kept as its text, and a
// bool is true only for the server's "t".
QVariant Typed(const std::optional<QByteArray>& text, Type type) {
    if (!text)
        return QVariant();
    bool ok = true;
    switch (type) {
    case Type::Integer: {
        const qlonglong number = text->toLongLong(&ok);
        return ok ? QVariant(number) : QVariant(QString::fromUtf8(*text));
    }
    case Type::Real: {
        const double number = text->toDouble(&ok);
        return ok ? QVariant(number) : QVariant(QString::fromUtf8(*text));
    }
    case Type::Bool:
        return QVariant(*text == "t");
    case Type::Bytes:
        // bytea in its hex form (the server's default output)
        if (text->startsWith("\\x"))
            return QVariant(QByteArray::fromHex(text->mid(2)));
        return QVariant(QString::fromUtf8(*text));
    case Type::Text:
        break;
    }
    return QVariant(QString::fromUtf8(*text));
}

// The list's columns (ResultsGridModel::ColumnNames) as the archive names them.
QByteArray ResultColumns() {
    QByteArray columns;
    for (const QString& name : ResultsGridModel::ColumnNames()) {
        if (!columns.isEmpty())
            columns += ", ";
        const QByteArray column = name.toLower().toLatin1();
        // datum_mereni is formatted on the server to seconds-precision text, matching its Text
        // type in ResultColumnType.
        columns += column == "datum_mereni"
                       ? QByteArray("to_char(datum_mereni, 'YYYY-MM-DD HH24:MI:SS')")
                       : column;
    }
    return columns;
}

constexpr int KeyColumns = 3; // pracoviste, soubor, zaznam before the list's columns

class Parameters {
public:
    // Each add stores the value as text and returns its 1-based placeholder: the first call gives
    // "$1", the third "$3".
    QByteArray add(const QVariant& value) {
        values_.push_back(Value::Text(value.toString().toUtf8()));
        return '$' + QByteArray::number(values_.size());
    }
    QByteArray add(qint64 value) {
        values_.push_back(Value::Text(QByteArray::number(value)));
        return '$' + QByteArray::number(values_.size());
    }
    std::vector<Value> take() { return std::move(values_); }

private:
    std::vector<Value> values_;
};

// " WHERE ..." as ResultsQuery::whereClause selects in a station's file; kit names are matched
// without regard to case, as SQLite's LIKE does.
QByteArray Where(const ResultsQuery& query, Parameters& parameters) {
    // Only mode 1 filters; any other mode reads the whole view.
    if (query.mode != 1)
        return {};
    const QVariantList values = query.values();
    // values[0] and values[1] are the bounds, cast to timestamp on the server. Each value from
    // index 2 is a kit pattern, and the patterns are OR-ed, so two kits give (nazev_kitu ILIKE $3
    // ESCAPE '\' OR nazev_kitu ILIKE $4 ESCAPE '\').
    QByteArray where = " WHERE datum_mereni >= " + parameters.add(values[0]) +
                       "::timestamp AND datum_mereni <= " + parameters.add(values[1]) +
                       "::timestamp";
    if (values.size() > 2) {
        QList<QByteArray> likes;
        for (qsizetype i = 2; i < values.size(); ++i)
            likes << "nazev_kitu ILIKE " + parameters.add(values[i]) + " ESCAPE '\\'";
        where += " AND (" + likes.join(" OR ") + ')';
    }
    return where;
}

QByteArray Order(const ResultsQuery& query, bool reversed) {
    const char* first =
        query.mode == 1 && query.order == ResultsQuery::Order::ById ? "id" : "datum_mereni";
    // A station's file lists a missing time (or ID) first, as SQLite orders a null.
    if (reversed)
        return QByteArray(" ORDER BY ") + first +
               " DESC NULLS LAST, pracoviste DESC, soubor DESC, zaznam DESC";
    // The three key columns make the order total, and the descending form mirrors it exactly (DESC
    // NULLS LAST against NULLS FIRST), so reading backwards and reversing gives the same rows in
    // the same order.
    return QByteArray(" ORDER BY ") + first + " NULLS FIRST, pracoviste, soubor, zaznam";
}

} // namespace

Built Rows(const ResultsQuery& query, qint64 offset, int limit, qint64 total) {
    Built built;
    qint64 from = std::max<qint64>(0, offset);
    qint64 count = limit;
    // Backward reading is chosen only with a known total, a bounded page and a start past the
    // middle. Example: total 100, offset 60 and limit 10 give end 70, count 10 and from 30, so the
    // descending query skips 30 rows and returns rows 69 down to 60.
    if (total >= 0 && limit >= 0 && from > total / 2) {
        built.reversed = true;
        const qint64 end = std::min(total, from + limit);
        count = end - from;
        from = total - end;
        // A start at or past the total leaves a count of zero or less: offset 120 with total 100
        // gives end 100 and count -20, so nothing is queried.
        if (count <= 0) {
            built.empty = true;
            return built;
        }
    }
    Parameters parameters;
    QByteArray sql = "SELECT pracoviste, soubor, zaznam, " + ResultColumns() +
                     ", zruseno, zrusil, zruseno_utc FROM vysledky" + Where(query, parameters) +
                     Order(query, built.reversed);
    // A negative count leaves out LIMIT and reads to the end. These placeholders are added after
    // Where's, so their numbers continue in text order.
    if (count >= 0)
        sql += " LIMIT " + parameters.add(count);
    if (from > 0)
        sql += " OFFSET " + parameters.add(from);
    built.statement = {{}, sql, parameters.take()};
    return built;
}

Built Count(const ResultsQuery& query) {
    Parameters parameters;
    const QByteArray where = Where(query, parameters);
    // Through the view, as the rows are read (the deletions' join is left out by the planner).
    return {{{}, "SELECT count(*) FROM vysledky" + where, parameters.take()}};
}

Built Counts(const SharedResults::Key& key, int archiveVersion) {
    Parameters parameters;
    const QByteArray station = parameters.add(key.station);
    const QByteArray file = parameters.add(key.file);
    const QByteArray entry = parameters.add(key.entry);
    // Asking for MaxCounts + 1 rows lets a result with too many rows show up as one row over the
    // maximum.
    const QByteArray limit = parameters.add(qint64(StoredSpectra::MaxCounts + 1));
    // Before schema version 2 these are typed nulls, keeping 16 columns in every answer so that
    // CountValues' type table lines up.
    const QByteArray kept =
        archiveVersion >= 2 ? "zacatek, kev_kanal, mca" : "NULL::text, NULL::float8, NULL::integer";
    return {{{},
             "SELECT druh, cislo, frakce, pouzito, dokonceno, real_cas, live_cas, kanal_od, "
             "kanal_do, impulzy, pozadi, demo, data, " +
                 kept + " FROM spektrum WHERE pracoviste = " + station + " AND soubor = " + file +
                 " AND zaznam = " + entry + " ORDER BY poradi LIMIT " + limit,
             parameters.take()}};
}

std::optional<SharedResults::Row> RowOf(const std::vector<std::optional<QByteArray>>& values) {
    const int columns = int(ResultsGridModel::ColumnNames().size());
    // A readable row holds the three key columns, the list's columns and three deletion columns,
    // with non-null keys; Read drops any other row.
    if (int(values.size()) != KeyColumns + columns + 3 || !values[0] || !values[1] || !values[2])
        return std::nullopt;
    SharedResults::Row row;
    row.key.station = QString::fromUtf8(*values[0]);
    row.key.file = QString::fromUtf8(*values[1]);
    row.key.entry = values[2]->toLongLong();
    for (int c = 0; c < columns; ++c)
        row.values << Typed(values[size_t(KeyColumns + c)], ResultColumnType(c));
    const size_t deletion = size_t(KeyColumns + columns);
    row.deleted = values[deletion] && *values[deletion] == "t";
    if (values[deletion + 1])
        row.deletedBy = QString::fromUtf8(*values[deletion + 1]);
    if (values[deletion + 2])
        row.deletedAt =
            QDateTime::fromString(QString::fromUtf8(*values[deletion + 2]), Qt::ISODateWithMs);
    return row;
}

std::vector<QVariantList> CountValues(const ArchiveConnection::Rows& rows) {
    // Druh, Cislo, Frakce, Pouzito, Dokonceno, Real_Cas, Live_Cas, Kanal_Od, Kanal_Do, Impulzy,
    // Pozadi, Demo, Data, Zacatek, KeV_Kanal, MCA
    static const Type types[] = {Type::Text,    Type::Integer, Type::Text, Type::Integer,
                                 Type::Integer, Type::Real,    Type::Real, Type::Integer,
                                 Type::Integer, Type::Integer, Type::Real, Type::Integer,
                                 Type::Bytes,   Type::Text,    Type::Real, Type::Integer};
    std::vector<QVariantList> counts;
    for (const auto& row : rows) {
        QVariantList values;
        // Columns beyond the 16 typed ones are dropped, and a shorter row yields a shorter list.
        for (size_t c = 0; c < std::size(types) && c < row.size(); ++c)
            values << Typed(row[c], types[c]);
        counts.push_back(std::move(values));
    }
    return counts;
}

} // namespace ArchiveListStatements
