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

#include <algorithm>

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

float toFloat(const QVariant& value) {
    return value.isNull() ? 0.0f : value.toFloat();
}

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

bool KitTable::fail(QString* error, const QSqlQuery& query) const {
    setError(error, db_.describe(query.lastError()));
    return false;
}

bool KitTable::isAvailable() const {
    return db_.isOpen();
}

bool KitTable::ready(QString* error) const {
    if (db_.isOpen())
        return true;
    setError(error, QStringLiteral("Databáze kitů není k dispozici."));
    return false;
}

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

KitTable::Listing KitTable::LoadAll() const {
    Listing listing;
    if (!ready(&listing.error))
        return listing;
    QSqlQuery query(db_.handle());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM Kit ORDER BY ID, rowid"))) {
        listing.error = db_.describe(query.lastError());
        return listing;
    }
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        listing.columns << record.fieldName(i);
    const FieldColumns fields = ColumnsOfFields(listing.columns);
    while (query.next()) {
        QVariantList values;
        values.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            values << query.value(i);
        listing.kits.push_back(FromValues(fields, values));
        listing.rows.push_back(std::move(values));
    }
    if (query.lastError().isValid()) {
        listing.error = db_.describe(query.lastError());
        return listing;
    }
    listing.ok = true;
    return listing;
}

std::optional<KitTable::Row> KitTable::Find(int32_t id, QString* error) const {
    if (!ready(error))
        return std::nullopt;
    QSqlQuery query(db_.handle());
    query.prepare(QStringLiteral("SELECT rowid, * FROM Kit WHERE ID = :id ORDER BY rowid LIMIT 1"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec()) {
        fail(error, query);
        return std::nullopt;
    }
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
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM Kit")) || !query.next()) {
        fail(error, query);
        return -1;
    }
    return query.value(0).toInt();
}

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

const QStringList KitColumns = {"ID",      "Nazev_Kitu", "Metoda", "Nuklid",
                                "Cistota", "Necistota",  "Par_1",  "Par_2"};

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

void KitTable::setAudit(AuditTrail* audit) {
    audit_ = audit;
}

bool KitTable::InTransaction(QString* error, const std::function<bool()>& steps) {
    if (!ready(error))
        return false;
    QSqlDatabase db = db_.handle();
    {
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return fail(error, begin);
    }
    if (!steps()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        fail(error, commit);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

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
        query.finish();
        return Audit(AuditAction::KitCreated, KitObject(kit.ID),
                     AuditTrail::Values(KitColumns, KitValues(kit)), error);
    });
}

bool KitTable::InsertNew(KitRecord& kit, QString* error) {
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
        if (query.numRowsAffected() != 1) {
            setError(error, QStringLiteral("Záznam kitu již v databázi není."));
            return false;
        }
        query.finish();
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
        return Audit(AuditAction::KitDeleted, KitObject(before->value(0).toInt()),
                     AuditTrail::Values(KitColumns, *before), error);
    });
}

bool KitTable::SwapIds(int32_t first, int32_t second, QString* error) {
    if (!ready(error))
        return false;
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
        if (!a && !b)
            return true;
        auto renumber = [&](const Row& row, int32_t id) {
            QSqlQuery query(db_.handle());
            query.prepare(QStringLiteral("UPDATE Kit SET ID = :id WHERE rowid = :rowid"));
            query.bindValue(QStringLiteral(":id"), id);
            query.bindValue(QStringLiteral(":rowid"), row.rowId);
            return query.exec() || fail(error, query);
        };
        if ((a && !renumber(*a, second)) || (b && !renumber(*b, first)))
            return false;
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
