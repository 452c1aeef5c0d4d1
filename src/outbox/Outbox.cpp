/*
 * Keeps the outbox table Odchozi of one database file. Prepare creates the table inside one
 * immediate transaction and backfills it from Audit and Result. Enqueue then adds one row per
 * trail entry, with a CBOR copy of the stored result when it has one. ReadWaiting rebuilds waiting
 * entries in Cislo order by joining Audit and taking the result from that copy, or reading it live
 * when Data is NULL. MarkDelivered and SendAgainAfter only move the Doruceno mark. A result is
 * identified throughout by its ID together with Datum_Mereni.
 */
#include "outbox/Outbox.h"

#include "core/AuditAction.h"

#include <QCborValue>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace Outbox {

namespace {

// AUTOINCREMENT keeps Cislo from being reused after rows are deleted. A NULL Doruceno means the
// row still waits. Poradi names the Audit row, ID_Vysledku with Datum_Mereni names a result, and
// Data holds the encoded copy or NULL.
const QString TableStatement = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS Odchozi (Cislo INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Zalozeno TEXT NOT NULL, Poradi INTEGER, ID_Vysledku INTEGER, Datum_Mereni TEXT, Data BLOB, "
    "Doruceno TEXT)");
const QString IndexStatements[] = {
    // The waiting entries in their order, without a scan of the delivered ones.
    QStringLiteral("CREATE INDEX IF NOT EXISTS Odchozi_Ceka ON Odchozi (Cislo) "
                   "WHERE Doruceno IS NULL"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS Odchozi_Poradi ON Odchozi (Poradi)"),
    QStringLiteral(
        "CREATE INDEX IF NOT EXISTS Odchozi_Vysledek ON Odchozi (ID_Vysledku, Datum_Mereni)")};

// AuditColumns and AuditNames must list the same columns in the same order, since Row pairs column
// from+i with names[i]; a.Poradi comes first so ReadWaiting can test column 6 for a missing Audit
// row.
const QString AuditColumns = QStringLiteral(
    "a.Poradi, a.Cas_UTC, a.Cas_Mistni, a.Uzivatel, a.Akce, a.Objekt, a.Podrobnosti, a.Otisk");
const QStringList AuditNames = {QStringLiteral("Poradi"),      QStringLiteral("Cas_UTC"),
                                QStringLiteral("Cas_Mistni"),  QStringLiteral("Uzivatel"),
                                QStringLiteral("Akce"),        QStringLiteral("Objekt"),
                                QStringLiteral("Podrobnosti"), QStringLiteral("Otisk")};

const QString ResultKey = QStringLiteral("Result");
const QString SpectraKey = QStringLiteral("Spektrum");

// Always returns false, so a caller can write exec() || Fail(...); error may be null.
bool Fail(const QSqlQuery& query, QString* error) {
    if (error)
        *error = query.lastError().text();
    return false;
}

// Booleans and every integer width become CBOR integers (true gives 1), floats widen to double,
// and any other type, dates included, becomes text; an invalid or SQL NULL value becomes CBOR
// null.
QCborValue Cbor(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QCborValue(QCborValue::Null);
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return QCborValue(value.toLongLong());
    default:
        return QCborValue(value.toString());
    }
}

// A rough byte estimate: the length of a byte array, two bytes per UTF-16 unit of a string ("abc"
// counts 6), and 8 for everything else, null included.
qint64 SizeOf(const QCborValue& value) {
    if (value.isByteArray())
        return value.toByteArray().size();
    if (value.isString())
        return value.toString().size() * 2;
    return 8;
}

// Reads names.size() consecutive columns starting at from and adds each value's estimate to *size,
// which must not be null.
QCborMap Row(const QSqlQuery& query, int from, const QStringList& names, qint64* size) {
    QCborMap row;
    for (int i = 0; i < names.size(); ++i) {
        const QCborValue value = Cbor(query.value(from + i));
        *size += SizeOf(value);
        row.insert(names[i], value);
    }
    return row;
}

QStringList Names(const QSqlRecord& record) {
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// Nothing on a failed query, with error set; the name matches regardless of case.
std::optional<bool> HasTable(const QSqlDatabase& db, const QString& table, QString* error) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    query.addBindValue(table);
    if (!query.exec() || !query.next()) {
        Fail(query, error);
        return std::nullopt;
    }
    return query.value(0).toInt() > 0;
}

// The result that a stored result's trail entry names (its ID and time of measurement).
struct ResultKeyValues {
    QVariant id;
    QVariant measured;
    bool valid() const { return id.isValid() && measured.isValid(); }
};

// Details that do not parse as a JSON object give an invalid key. A whole-number ID becomes qint64
// (42.0 gives 42), so it binds and hashes like the integer column; other numbers stay double, and
// a string ID is kept as text. Datum_Mereni is taken only from a string.
ResultKeyValues KeyOf(const QString& details) {
    const QJsonObject values = QJsonDocument::fromJson(details.toUtf8()).object();
    ResultKeyValues key;
    const QJsonValue id = values.value(QStringLiteral("ID"));
    const QJsonValue measured = values.value(QStringLiteral("Datum_Mereni"));
    if (id.isDouble()) {
        const double number = id.toDouble();
        key.id = number == double(qint64(number)) ? QVariant(qint64(number)) : QVariant(number);
    } else if (id.isString()) {
        key.id = id.toString();
    }
    if (measured.isString())
        key.measured = measured.toString();
    return key;
}

// Joining with the unit separator keeps ("1", "2x") apart from ("12", "x"). Because both parts go
// through toString, an ID of 42 and an ID of "42" give the same text.
QString KeyText(const QVariant& id, const QVariant& measured) {
    return id.toString() + u'\x1f' + measured.toString();
}

// The row (the newest one with that ID and time) and its spectra, as the file holds them now.
std::optional<bool> ReadResult(const QSqlDatabase& db, const QVariant& id, const QVariant& measured,
                               Entry* entry, QString* error) {
    // Returns nothing on a query error, false when no such row exists, and true once entry->result
    // is filled. The spectra are appended only when a Spektrum table exists; without one the
    // result comes back without spectra.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT * FROM Result WHERE ID = ? AND Datum_Mereni = ? "
                                 "ORDER BY rowid DESC LIMIT 1"));
    query.addBindValue(id);
    query.addBindValue(measured);
    if (!query.exec()) {
        Fail(query, error);
        return std::nullopt;
    }
    if (!query.next())
        return false;
    entry->result = Row(query, 0, Names(query.record()), &entry->size);
    // Releases the finished result set before this query object is prepared again for the spectra.
    query.finish();

    const std::optional<bool> spectra = HasTable(db, SpectraKey, error);
    if (!spectra)
        return std::nullopt;
    if (!*spectra)
        return true;
    query.prepare(QStringLiteral("SELECT * FROM Spektrum WHERE ID_Vysledku = ? ORDER BY Poradi"));
    query.addBindValue(id);
    if (!query.exec()) {
        Fail(query, error);
        return std::nullopt;
    }
    QStringList names;
    while (query.next()) {
        // Column names are read once, from the first spectrum row, and reused for every row.
        if (names.isEmpty())
            names = Names(query.record());
        entry->spectra.append(Row(query, 0, names, &entry->size));
    }
    return true;
}

// The copy is a map with the keys "Result" and "Spektrum". Decode reads it back, and a key missing
// from it gives an empty map or array.
QByteArray Encode(const Entry& entry) {
    QCborMap data;
    data.insert(ResultKey, entry.result);
    data.insert(SpectraKey, entry.spectra);
    return data.toCborValue().toCbor();
}

void Decode(const QByteArray& bytes, Entry* entry) {
    const QCborMap data = QCborValue::fromCbor(bytes).toMap();
    entry->result = data.value(ResultKey).toMap();
    entry->spectra = data.value(SpectraKey).toArray();
    // The stored blob's length stands in for the per-value estimate of a decoded copy.
    entry->size += bytes.size();
}

// Binds by position to the five placeholders of InsertStatement, so the query must already be
// prepared with it. A typed but null QVariant writes SQL NULL.
bool Insert(QSqlQuery& query, const QString& created, const QVariant& number, const QVariant& id,
            const QVariant& measured, const QVariant& data, QString* error) {
    query.bindValue(0, created);
    query.bindValue(1, number);
    query.bindValue(2, id);
    query.bindValue(3, measured);
    query.bindValue(4, data);
    return query.exec() || Fail(query, error);
}

const QString InsertStatement =
    QStringLiteral("INSERT INTO Odchozi (Zalozeno, Poradi, ID_Vysledku, Datum_Mereni, Data) "
                   "VALUES (?, ?, ?, ?, ?)");

// Returns false with error set when either schema check fails. A missing Audit or Result table
// only skips its part.
bool QueueHistory(const QSqlDatabase& db, const QString& created, QString* error) {
    const std::optional<bool> hasAudit = HasTable(db, QStringLiteral("Audit"), error);
    const std::optional<bool> hasResults = HasTable(db, ResultKey, error);
    if (!hasAudit || !hasResults)
        return false;

    // The result rows that no entry carries yet, in the order they were stored.
    struct Live {
        QVariant id;
        QVariant measured;
        bool claimed = false;
    };
    std::vector<Live> rows;
    QHash<QString, std::vector<size_t>> byKey;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (*hasResults) {
        // Comparing with IS lets NULL IDs or times match NULL outbox columns. Results already
        // named by any entry are left out.
        if (!query.exec(QStringLiteral(
                "SELECT r.ID, r.Datum_Mereni FROM Result r WHERE NOT EXISTS (SELECT 1 FROM "
                "Odchozi o WHERE o.ID_Vysledku IS r.ID AND o.Datum_Mereni IS r.Datum_Mereni) "
                "ORDER BY r.rowid")))
            return Fail(query, error);
        while (query.next()) {
            rows.push_back({query.value(0), query.value(1)});
            // Indices are pushed in rowid order, so back() of a key's list is its newest unclaimed
            // row.
            byKey[KeyText(query.value(0), query.value(1))].push_back(rows.size() - 1);
        }
        query.finish();
    }

    // The trail entries not queued yet; each stored result's entry takes the newest row of that
    // ID and time (a later entry names the later row when an ID was given again).
    struct Trail {
        qint64 number;
        ResultKeyValues key;
    };
    std::vector<Trail> trail;
    if (*hasAudit) {
        if (!query.exec(QStringLiteral(
                "SELECT a.Poradi, a.Akce, a.Podrobnosti FROM Audit a WHERE NOT EXISTS (SELECT 1 "
                "FROM Odchozi o WHERE o.Poradi = a.Poradi) ORDER BY a.Poradi")))
            return Fail(query, error);
        while (query.next()) {
            Trail item{query.value(0).toLongLong(), {}};
            // Only ResultStored entries get a key; any other trail entry is queued without a
            // result.
            if (query.value(1).toString() == AuditAction::ResultStored)
                item.key = KeyOf(query.value(2).toString());
            trail.push_back(item);
        }
        query.finish();
    }
    // Walking newest first pairs each ResultStored entry with the newest unclaimed row of its key.
    // For example, with rows r1 and r2 of ID 7 and trail entries t1 and t2, t2 claims r2 and t1
    // claims r1. An entry whose row is gone, or is already carried, loses its key and is queued as
    // a trail entry only.
    for (auto it = trail.rbegin(); it != trail.rend(); ++it) {
        if (!it->key.valid())
            continue;
        auto found = byKey.find(KeyText(it->key.id, it->key.measured));
        if (found == byKey.end() || found->empty()) {
            it->key = {};
            continue;
        }
        rows[found->back()].claimed = true;
        found->pop_back();
    }

    // Trail entries go first in Poradi order, then unclaimed rows with Poradi NULL, so Cislo
    // follows that order. Data stays NULL, which makes ReadWaiting read the result from the file
    // at send time.
    query.prepare(InsertStatement);
    for (const Trail& item : trail) {
        if (!Insert(query, created, item.number, item.key.id, item.key.measured,
                    QVariant(QMetaType(QMetaType::QByteArray)), error))
            return false;
    }
    for (const Live& row : rows) {
        if (!row.claimed &&
            !Insert(query, created, QVariant(QMetaType(QMetaType::LongLong)), row.id, row.measured,
                    QVariant(QMetaType(QMetaType::QByteArray)), error))
            return false;
    }
    return true;
}

} // namespace

std::optional<bool> IsPresent(const QSqlDatabase& db) {
    return HasTable(db, Table, nullptr);
}

bool Enqueue(const QSqlDatabase& db, qint64 number, const QString& action, const QString& details,
             const QString& createdUtc, QString* error) {
    // Without the table the call succeeds without writing anything.
    const std::optional<bool> present = HasTable(db, Table, error);
    if (!present)
        return false;
    if (!*present)
        return true;
    ResultKeyValues key;
    QVariant data{QMetaType(QMetaType::QByteArray)};
    if (action == AuditAction::ResultStored) {
        key = KeyOf(details);
        Entry copy;
        // An invalid key counts as not found: the entry is then queued with no result key and no
        // copy.
        const std::optional<bool> found =
            key.valid() ? ReadResult(db, key.id, key.measured, &copy, error) : false;
        if (!found)
            return false;
        if (*found)
            data = Encode(copy);
        else
            key = {};
    }
    QSqlQuery query(db);
    query.prepare(InsertStatement);
    return Insert(query, createdUtc, number, key.id, key.measured, data, error);
}

bool Prepare(const QSqlDatabase& db, const QDateTime& now, QString* error) {
    QSqlQuery query(db);
    // IMMEDIATE takes the write lock before the scans, so no other writer can add trail entries
    // between the scans and the inserts.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Fail(query, error);
    auto rollback = [&] {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    for (const QString& statement :
         {TableStatement, IndexStatements[0], IndexStatements[1], IndexStatements[2]}) {
        if (!query.exec(statement))
            return Fail(query, error) || rollback();
    }
    if (!QueueHistory(db, now.toUTC().toString(Qt::ISODateWithMs), error))
        return rollback();
    if (!query.exec(QStringLiteral("COMMIT")))
        return Fail(query, error) || rollback();
    return true;
}

// With nothing waiting, min() is NULL, so oldest comes out empty and count is 0.
std::optional<Waiting> CountWaiting(const QSqlDatabase& db, QString* error) {
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("SELECT count(*), min(Zalozeno) FROM Odchozi WHERE Doruceno IS NULL")) ||
        !query.next()) {
        Fail(query, error);
        return std::nullopt;
    }
    return Waiting{query.value(0).toLongLong(), query.value(1).toString()};
}

// At most maxEntries rows are read. The byte limit is checked before adding each entry after the
// first, so the first entry is always taken. For example, with maxBytes 1000 and entries of 600,
// 300 and 200, the first two are returned (900) and the third would reach 1100.
std::optional<std::vector<Entry>> ReadWaiting(const QSqlDatabase& db, int maxEntries,
                                              qint64 maxBytes, QString* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT o.Cislo, o.Zalozeno, o.ID_Vysledku, o.Datum_Mereni, "
                                 "o.Data, o.Poradi IS NOT NULL, ") +
                  AuditColumns +
                  QStringLiteral(" FROM Odchozi o LEFT JOIN Audit a ON a.Poradi = o.Poradi "
                                 "WHERE o.Doruceno IS NULL ORDER BY o.Cislo LIMIT ?"));
    query.addBindValue(maxEntries);
    if (!query.exec()) {
        Fail(query, error);
        return std::nullopt;
    }
    std::vector<Entry> entries;
    qint64 bytes = 0;
    while (query.next()) {
        Entry entry;
        entry.number = query.value(0).toLongLong();
        entry.created = query.value(1).toString();
        const QVariant id = query.value(2);
        const QVariant measured = query.value(3);
        const QByteArray data = query.value(4).toByteArray();
        // namesTrail is true when Poradi is set; a NULL in column 6 means no Audit row was joined.
        const bool namesTrail = query.value(5).toBool();
        if (!query.value(6).isNull())
            entry.trail = Row(query, 6, AuditNames, &entry.size);
        const bool storedResult =
            entry.trail.value(QStringLiteral("Akce")).toString() == AuditAction::ResultStored;
        // An entry carries a result when it names one and either its trail entry is ResultStored
        // or it has no Poradi at all, as with the rows QueueHistory adds. An entry that names a
        // trail entry missing from Audit is not counted as carrying one.
        entry.carriesResult = !id.isNull() && (storedResult || !namesTrail);
        if (entry.carriesResult) {
            // The copy made by Enqueue is used first. Without it the row is read now, and
            // resultMissing is set when the row is no longer in the file.
            if (!data.isEmpty()) {
                Decode(data, &entry);
            } else {
                const std::optional<bool> found = ReadResult(db, id, measured, &entry, error);
                if (!found)
                    return std::nullopt;
                entry.resultMissing = !*found;
            }
        }
        // A flat 64 bytes are added per entry for its own fields.
        entry.size += 64;
        if (!entries.empty() && bytes + entry.size > maxBytes)
            break;
        bytes += entry.size;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Rows already delivered keep their first Doruceno. Setting Data to NULL drops the copy.
bool MarkDelivered(const QSqlDatabase& db, qint64 upTo, const QDateTime& when, QString* error) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE Odchozi SET Doruceno = ?, Data = NULL "
                                 "WHERE Cislo <= ? AND Doruceno IS NULL"));
    query.addBindValue(when.toUTC().toString(Qt::ISODateWithMs));
    query.addBindValue(upTo);
    return query.exec() || Fail(query, error);
}

// Only the mark is cleared. Copies dropped at delivery are not restored, so these entries read
// their result from the file again, or report it missing.
bool SendAgainAfter(const QSqlDatabase& db, qint64 archiveHolds, QString* error) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "UPDATE Odchozi SET Doruceno = NULL WHERE Cislo > ? AND Doruceno IS NOT NULL"));
    query.addBindValue(archiveHolds);
    return query.exec() || Fail(query, error);
}

} // namespace Outbox
