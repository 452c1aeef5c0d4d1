/*
 * Runs the kit register's reads and writes against the table Kit on the connection the Database
 * gives. LoadAll reads every row straight through the SQLite C API. The single-row reads and all
 * writes go through QSqlQuery on the same database handle, and ColumnsOfFields and FromValues turn
 * any column order into KitRecord fields. Every write runs its steps inside InTransaction, which
 * opens BEGIN IMMEDIATE, and records its Audit entry inside that same transaction when an
 * AuditTrail is set, so a failed entry rolls the data change back with it. Errors come back as
 * text through an optional QString pointer, next to a false, -1 or empty result.
 */
#include "records/KitTable.h"

#include "core/TextCut.h"
#include "records/AuditTrail.h"
#include "records/Database.h"
#include "records/RecordIds.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace {

// Error text goes out only when the caller passed a place for it, so every error path below
// accepts a null pointer.
void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// A NULL stored value becomes 0.0 explicitly, so an empty purity or parameter column reads as
// zero.
float toFloat(const QVariant& value) {
    return value.isNull() ? 0.0f : value.toFloat();
}

// Binds the named parameters shared by the INSERT and UPDATE texts. The name is cut by
// TextCut::Left to MaxNameLength before it is stored, and the float fields are bound as doubles.
void bindKit(QSqlQuery& query, const KitRecord& kit) {
    query.bindValue(QStringLiteral(":id"), kit.ID);
    query.bindValue(QStringLiteral(":name"),
                    TextCut::Left(kit.Nazev_Kitu, KitTable::MaxNameLength));
    query.bindValue(QStringLiteral(":method"), kit.Metoda);
    query.bindValue(QStringLiteral(":nuclide"), int(kit.Nuklid));
    query.bindValue(QStringLiteral(":c"), double(kit.Cistota));
    query.bindValue(QStringLiteral(":n"), double(kit.Necistota));
    query.bindValue(QStringLiteral(":p1"), double(kit.Par_1));
    query.bindValue(QStringLiteral(":p2"), double(kit.Par_2));
}

} // namespace

KitTable::KitTable(Database& db) : db_(db) {}

// Always returns false, so a caller can write return fail(error, query), or exec() || fail(...),
// in one step. The text comes from Database::describe of the query's last error.
bool KitTable::fail(QString* error, const QSqlQuery& query) const {
    setError(error, db_.describe(query.lastError()));
    return false;
}

bool KitTable::isAvailable() const {
    return db_.isOpen();
}

// Each public entry point checks this first, so a file that could not be opened gives this fixed
// message rather than a query error.
bool KitTable::ready(QString* error) const {
    if (db_.isOpen())
        return true;
    setError(error, QStringLiteral("Databáze kitů není k dispozici."));
    return false;
}

// Names match without regard to case, so a column spelled id or NAZEV_KITU still maps. For
// example, the columns ID, Metoda, Extra and Nazev_Kitu give id 0, method 1 and name 3; Extra
// takes no slot, and the fields that are not found stay -1.
KitTable::FieldColumns KitTable::ColumnsOfFields(const QStringList& columns) {
    FieldColumns fields;
    // A name that stood twice would give its last column, as it always has.
    for (int i = 0; i < columns.size(); ++i) {
        const QString& c = columns[i];
        if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            fields.id = i;
        else if (c.compare(QLatin1String("Nazev_Kitu"), Qt::CaseInsensitive) == 0)
            fields.name = i;
        else if (c.compare(QLatin1String("Metoda"), Qt::CaseInsensitive) == 0)
            fields.method = i;
        else if (c.compare(QLatin1String("Nuklid"), Qt::CaseInsensitive) == 0)
            fields.nuclide = i;
        else if (c.compare(QLatin1String("Cistota"), Qt::CaseInsensitive) == 0)
            fields.purity = i;
        else if (c.compare(QLatin1String("Necistota"), Qt::CaseInsensitive) == 0)
            fields.impurity = i;
        else if (c.compare(QLatin1String("Par_1"), Qt::CaseInsensitive) == 0)
            fields.par1 = i;
        else if (c.compare(QLatin1String("Par_2"), Qt::CaseInsensitive) == 0)
            fields.par2 = i;
    }
    return fields;
}

// Each field is read only when its column index lies inside the row. A field whose column is -1 or
// past the end keeps KitRecord's default, which lets Find and LoadAll share this with different
// column lists.
KitRecord KitTable::FromValues(const FieldColumns& fields, const QVariantList& values) {
    KitRecord kit;
    auto at = [&values](int column) -> const QVariant* {
        return column >= 0 && column < values.size() ? &values[column] : nullptr;
    };
    if (const QVariant* v = at(fields.id))
        kit.ID = v->toInt();
    if (const QVariant* v = at(fields.name))
        kit.Nazev_Kitu = v->toString();
    if (const QVariant* v = at(fields.method))
        kit.Metoda = v->toInt();
    if (const QVariant* v = at(fields.nuclide))
        kit.Nuklid = uint8_t(std::clamp(v->toInt(), 0, 255));
    if (const QVariant* v = at(fields.purity))
        kit.Cistota = toFloat(*v);
    if (const QVariant* v = at(fields.impurity))
        kit.Necistota = toFloat(*v);
    if (const QVariant* v = at(fields.par1))
        kit.Par_1 = toFloat(*v);
    if (const QVariant* v = at(fields.par2))
        kit.Par_2 = toFloat(*v);
    return kit;
}

namespace {

// Finalizes the prepared statement when the Statement owner leaves scope, on every return path of
// LoadAll. After a failed prepare the pointer may be null, and unique_ptr then calls no deleter.
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Appends a value of the current row as the Qt SQLite driver gives it (by the value's storage
// class), so that the rows and records read here are those any QSqlQuery on the table gives.
void AppendValue(QVariantList& values, sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        values.emplaceBack(qlonglong(sqlite3_column_int64(statement, column)));
        break;
    case SQLITE_FLOAT:
        values.emplaceBack(sqlite3_column_double(statement, column));
        break;
    case SQLITE_NULL:
        // A NULL becomes a null QVariant of type QString, not an invalid QVariant.
        values.emplaceBack(QMetaType::fromType<QString>());
        break;
    case SQLITE_BLOB: {
        // The blob is copied into a QByteArray because SQLite's pointer is valid only until the
        // next step.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        values.emplaceBack(QByteArray(data, sqlite3_column_bytes(statement, column)));
        break;
    }
    default: {
        // The UTF-16 text is fetched before sqlite3_column_bytes16, so that call measures the
        // converted text. The byte count is then halved into a QChar count; for example, 10 bytes
        // give 5 characters.
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(statement, column));
        values.emplaceBack(
            QString(text, sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar))));
        break;
    }
    }
}

} // namespace

// The whole register is read straight through SQLite on the file's one connection: the Qt
// driver's cached row and per-value copies were half the time of a 10 000-kit reload.
KitTable::Listing KitTable::LoadAll() const {
    // A listing starts with ok false, so every early return leaves the error set and ok false.
    Listing listing;
    if (!ready(&listing.error))
        return listing;
    sqlite3* connection = db_.connection();
    sqlite3_stmt* prepared = nullptr;
    // A null connection is reported as SQLITE_MISUSE through the same path as a failed prepare.
    // Sorting by ID and then rowid keeps rows that share a number in rowid order.
    int rc = connection ? sqlite3_prepare_v2(connection, "SELECT * FROM Kit ORDER BY ID, rowid", -1,
                                             &prepared, nullptr)
                        : SQLITE_MISUSE;
    // Ownership is taken before rc is checked, so whatever prepare left behind is finalized on the
    // error return as well.
    const Statement statement(prepared);
    if (rc != SQLITE_OK) {
        listing.error = db_.describe(db_.nativeError(rc, "Unable to execute statement"));
        return listing;
    }
    // Column names come from the prepared statement, so they are known even for an empty table.
    // Double quotes are stripped from each name.
    const int count = sqlite3_column_count(prepared);
    for (int i = 0; i < count; ++i)
        listing.columns
            << QString(static_cast<const QChar*>(sqlite3_column_name16(prepared, i))).remove(u'"');
    // Field positions are worked out once here rather than once per row.
    const FieldColumns fields = ColumnsOfFields(listing.columns);
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            AppendValue(values, prepared, i);
        // Each row goes out twice, as a record and as its raw values, in the same order, so
        // kits[i] and rows[i] describe the same row.
        listing.kits.push_back(FromValues(fields, values));
        listing.rows.push_back(std::move(values));
    }
    // Any result but SQLITE_DONE, such as a busy or damaged file, ends the read. Rows read before
    // it stay in the listing, but ok stays false.
    if (rc != SQLITE_DONE) {
        listing.error = db_.describe(db_.nativeError(rc, "Unable to fetch row"));
        return listing;
    }
    listing.ok = true;
    return listing;
}

std::optional<KitTable::Row> KitTable::Find(int32_t id, QString* error) const {
    if (!ready(error))
        return std::nullopt;
    QSqlQuery query(db_.handle());
    // rowid is selected first and left out of the value list, so FromValues sees only the table's
    // own columns. ORDER BY rowid LIMIT 1 picks the earliest of several rows that share the
    // number.
    query.prepare(QStringLiteral("SELECT rowid, * FROM Kit WHERE ID = :id ORDER BY rowid LIMIT 1"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec()) {
        fail(error, query);
        return std::nullopt;
    }
    // A number with no row is not an error: error is left untouched and nothing is returned.
    if (!query.next())
        return std::nullopt;
    const QSqlRecord record = query.record();
    QStringList columns;
    QVariantList values;
    for (int i = 1; i < record.count(); ++i) {
        columns << record.fieldName(i);
        values << query.value(i);
    }
    return Row{query.value(0).toLongLong(), FromValues(ColumnsOfFields(columns), values)};
}

int KitTable::Count(QString* error) const {
    if (!ready(error))
        return -1;
    QSqlQuery query(db_.handle());
    // -1 marks failure because a real count can be 0.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM Kit")) || !query.next()) {
        fail(error, query);
        return -1;
    }
    return query.value(0).toInt();
}

// Reads outside any transaction, so the number is only a forecast; InsertNew takes its own number
// under the write lock. A closed file gives 1 with the error set. Any other failure gives next.id,
// which NewId leaves at 0 unless the outcome is Given.
int32_t KitTable::NextId(QString* error) const {
    if (!ready(error))
        return 1;
    const RecordIds::NewId next = RecordIds::Next(db_.handle(), QStringLiteral("Kit"));
    if (next.outcome == RecordIds::NewId::Outcome::Exhausted)
        setError(error, ExhaustedText());
    else if (next.outcome != RecordIds::NewId::Outcome::Given)
        setError(error, db_.describe(next.error));
    return next.id;
}

QString KitTable::ExhaustedText() {
    return QStringLiteral("Nový kit nelze založit: ") + RecordIds::ExhaustedText() +
           QStringLiteral(".");
}

namespace {

// One column order is shared by KitValues, ValuesAt and the audit helpers, so old and new values
// line up by position when changes are compared.
const QStringList KitColumns = {"ID",      "Nazev_Kitu", "Metoda", "Nuklid",
                                "Cistota", "Necistota",  "Par_1",  "Par_2"};

// Values as they are written, with the name cut by QString::left to MaxNameLength, so an audit
// entry shows the stored name.
QVariantList KitValues(const KitRecord& kit) {
    return {kit.ID,
            kit.Nazev_Kitu.left(KitTable::MaxNameLength),
            kit.Metoda,
            int(kit.Nuklid),
            double(kit.Cistota),
            double(kit.Necistota),
            double(kit.Par_1),
            double(kit.Par_2)};
}

QString KitObject(int32_t id) {
    return QStringLiteral("Kit ID=%1").arg(id);
}

} // namespace

// A null pointer turns auditing off; Audit then succeeds without writing anything.
void KitTable::setAudit(AuditTrail* audit) {
    audit_ = audit;
}

bool KitTable::InTransaction(QString* error, const std::function<bool()>& steps) {
    if (!ready(error))
        return false;
    QSqlDatabase db = db_.handle();
    {
        QSqlQuery begin(db);
        // BEGIN IMMEDIATE takes the write lock at once, so a busy file fails here, before any step
        // runs.
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return fail(error, begin);
    }
    // The failing step has already set the error. The rollback's own result is ignored, so that
    // error is the one the caller sees.
    if (!steps()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    QSqlQuery commit(db);
    // A failed COMMIT is reported and followed by a rollback, so the connection is not left inside
    // the transaction.
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        fail(error, commit);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

// Without an AuditTrail every change counts as audited. A failed append returns false, so the
// enclosing InTransaction rolls back the data change as well.
bool KitTable::Audit(const QString& action, const QString& object, const QJsonObject& details,
                     QString* error) {
    if (!audit_)
        return true;
    QString text;
    if (audit_->Append(action, object, AuditTrail::Json(details), &text))
        return true;
    setError(error, QStringLiteral("Záznam do auditní stopy se nepodařil: ") + text);
    return false;
}

// Reads the row's current values in KitColumns order, to serve as the audit's old values. It is
// called only inside InTransaction, which has already checked that the file is open, and a rowid
// with no row is reported as an error.
std::optional<QVariantList> KitTable::ValuesAt(qint64 rowId, QString* error) const {
    QSqlQuery query(db_.handle());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM Kit WHERE rowid = ?").arg(KitColumns.join(", ")));
    query.addBindValue(rowId);
    if (!query.exec()) {
        fail(error, query);
        return std::nullopt;
    }
    if (!query.next()) {
        setError(error, QStringLiteral("Záznam kitu již v databázi není."));
        return std::nullopt;
    }
    QVariantList values;
    for (int i = 0; i < KitColumns.size(); ++i)
        values << query.value(i);
    return values;
}

bool KitTable::Insert(const KitRecord& kit, QString* error) {
    return InTransaction(error, [&] {
        QSqlQuery query(db_.handle());
        query.prepare(QStringLiteral(
            "INSERT INTO Kit (ID, Nazev_Kitu, Metoda, Nuklid, Cistota, Necistota, Par_1, Par_2) "
            "VALUES (:id, :name, :method, :nuclide, :c, :n, :p1, :p2)"));
        bindKit(query, kit);
        if (!query.exec())
            return fail(error, query);
        // finish releases the statement before the audit write and COMMIT run.
        query.finish();
        return Audit(AuditAction::KitCreated, KitObject(kit.ID),
                     AuditTrail::Values(KitColumns, KitValues(kit)), error);
    });
}

bool KitTable::InsertNew(KitRecord& kit, QString* error) {
    // Works on a copy, so the caller's kit gets its number only after the commit succeeds. On
    // failure kit.ID keeps its old value.
    KitRecord stored = kit;
    // IMMEDIATE takes the write lock before the largest number is read, so no other writer can
    // slip a kit with the same number in between.
    const bool ok = InTransaction(error, [&] {
        const RecordIds::NewId next = RecordIds::Next(db_.handle(), QStringLiteral("Kit"));
        if (next.outcome == RecordIds::NewId::Outcome::Exhausted) {
            setError(error, ExhaustedText());
            return false;
        }
        if (next.outcome != RecordIds::NewId::Outcome::Given) {
            setError(error, db_.describe(next.error));
            return false;
        }
        stored.ID = next.id;
        QSqlQuery query(db_.handle());
        query.prepare(QStringLiteral(
            "INSERT INTO Kit (ID, Nazev_Kitu, Metoda, Nuklid, Cistota, Necistota, Par_1, Par_2) "
            "VALUES (:id, :name, :method, :nuclide, :c, :n, :p1, :p2)"));
        bindKit(query, stored);
        if (!query.exec())
            return fail(error, query);
        query.finish(); // no statement may be open while the transaction commits
        return Audit(AuditAction::KitCreated, KitObject(stored.ID),
                     AuditTrail::Values(KitColumns, KitValues(stored)), error);
    });
    if (ok)
        kit.ID = stored.ID;
    return ok;
}

bool KitTable::Update(qint64 rowId, const KitRecord& kit, QString* error) {
    return InTransaction(error, [&] {
        // Old values are read under the write lock, so the audit's old values are exactly what the
        // UPDATE replaces.
        const std::optional<QVariantList> before = ValuesAt(rowId, error);
        if (!before)
            return false;
        QSqlQuery query(db_.handle());
        query.prepare(QStringLiteral(
            "UPDATE Kit SET ID = :id, Nazev_Kitu = :name, Metoda = :method, Nuklid = :nuclide, "
            "Cistota = :c, Necistota = :n, Par_1 = :p1, Par_2 = :p2 WHERE rowid = :rowid"));
        bindKit(query, kit);
        query.bindValue(QStringLiteral(":rowid"), rowId);
        if (!query.exec())
            return fail(error, query);
        // Any count other than one changed row is treated as the row being gone, and the
        // transaction rolls back.
        if (query.numRowsAffected() != 1) {
            setError(error, QStringLiteral("Záznam kitu již v databázi není."));
            return false;
        }
        query.finish();
        // Only changed columns go into the entry; an update that changes nothing writes no entry
        // but still commits. The object carries the old number, so renumbering kit 7 to 9 is
        // logged under Kit ID=7.
        const QJsonObject changes = AuditTrail::Changes(KitColumns, *before, KitValues(kit));
        return changes.isEmpty() ||
               Audit(AuditAction::KitChanged, KitObject(before->value(0).toInt()), changes, error);
    });
}

bool KitTable::Remove(qint64 rowId, QString* error) {
    return InTransaction(error, [&] {
        const std::optional<QVariantList> before = ValuesAt(rowId, error);
        if (!before)
            return false;
        QSqlQuery query(db_.handle());
        query.prepare(QStringLiteral("DELETE FROM Kit WHERE rowid = :rowid"));
        query.bindValue(QStringLiteral(":rowid"), rowId);
        if (!query.exec())
            return fail(error, query);
        query.finish();
        // The deleted row's full values are logged under its old number.
        return Audit(AuditAction::KitDeleted, KitObject(before->value(0).toInt()),
                     AuditTrail::Values(KitColumns, *before), error);
    });
}

bool KitTable::SwapIds(int32_t first, int32_t second, QString* error) {
    if (!ready(error))
        return false;
    // Swapping a number with itself succeeds with no transaction and no audit entry.
    if (first == second)
        return true;
    return InTransaction(error, [&] {
        // Both rows are found before either changes, so the swap needs no temporary number.
        QString findError;
        const std::optional<Row> a = Find(first, &findError);
        const std::optional<Row> b = Find(second, &findError);
        if (!findError.isEmpty()) {
            setError(error, findError);
            return false;
        }
        // If neither number is in use, there is nothing to change; the empty transaction commits
        // with no entry.
        if (!a && !b)
            return true;
        auto renumber = [&](const Row& row, int32_t id) {
            QSqlQuery query(db_.handle());
            query.prepare(QStringLiteral("UPDATE Kit SET ID = :id WHERE rowid = :rowid"));
            query.bindValue(QStringLiteral(":id"), id);
            query.bindValue(QStringLiteral(":rowid"), row.rowId);
            return query.exec() || fail(error, query);
        };
        // Rows are addressed by the rowid found earlier, not by number, so the order of the two
        // updates does not matter. For example, when swapping 3 and 5, row a goes from 3 to 5 and
        // row b, already located, goes from 5 to 3.
        if ((a && !renumber(*a, second)) || (b && !renumber(*b, first)))
            return false;
        // Each moved kit is keyed by its name, or by ? when the name is empty, with its old and
        // new number as a pair under ID.
        QJsonObject details;
        if (a)
            details.insert(a->kit.Nazev_Kitu.isEmpty() ? QStringLiteral("?") : a->kit.Nazev_Kitu,
                           QJsonArray{first, second});
        if (b)
            details.insert(b->kit.Nazev_Kitu.isEmpty() ? QStringLiteral("?") : b->kit.Nazev_Kitu,
                           QJsonArray{second, first});
        QJsonObject moved;
        moved.insert(QStringLiteral("ID"), details);
        return Audit(AuditAction::KitSwapped,
                     QStringLiteral("Kit ID=%1 <-> ID=%2").arg(first).arg(second), moved, error);
    });
}
