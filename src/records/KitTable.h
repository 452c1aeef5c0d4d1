#pragma once

#include "core/AppState.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class AuditTrail;
class Database;
class QJsonObject;
class QSqlQuery;

// The statements of the kit register on the table Kit (Data1). Values always go in as bound
// parameters. A row is changed or deleted by its rowid, so two rows that happen to share a kit
// number are never changed together.
class KitTable {
public:
    explicit KitTable(Database& db);

    // Every change then leaves its entry in the kit file's audit trail, in the change's own
    // transaction: created and deleted kits with all their values, a change with the old and new
    // value of each changed column, a swap of numbers.
    void setAudit(AuditTrail* audit);

    // False when the kit file could not be opened; the register is then shown empty.
    bool isAvailable() const;

    // "Select * from Kit order by ID": the column names and the raw values in table order.
    struct Listing {
        bool ok = false;
        QString error;
        QStringList columns;
        std::vector<QVariantList> rows;
        std::vector<KitRecord> kits; // the same rows as records
    };
    Listing LoadAll() const;

    struct Row {
        qint64 rowId = 0;
        KitRecord kit;
    };
    // The first row with that number; nothing when there is none or on an error.
    std::optional<Row> Find(int32_t id, QString* error = nullptr) const;
    // Number of rows; -1 on an error.
    int Count(QString* error = nullptr) const;
    // The number of the next new kit: 1 in a table without a usable number, otherwise the
    // highest usable number + 1 (RecordIds); 0 with the error when there is none.
    int32_t NextId(QString* error = nullptr) const;

    // Stores the kit under the number it carries.
    bool Insert(const KitRecord& kit, QString* error = nullptr);
    // Stores a new kit under the next number (as NextId gives it), found and
    // used in one write transaction, so that two programs adding kits at once never share a
    // number. Sets kit.ID.
    bool InsertNew(KitRecord& kit, QString* error = nullptr);
    bool Update(qint64 rowId, const KitRecord& kit, QString* error = nullptr);
    bool Remove(qint64 rowId, QString* error = nullptr);
    // Gives the kit numbered `first` the number `second` and the other way round, in one
    // transaction. A number without a row is skipped.
    bool SwapIds(int32_t first, int32_t second, QString* error = nullptr);

    // Where each field of the record stands among a query's columns (-1: not there), found
    // once for all the rows of the query.
    struct FieldColumns {
        int id = -1, name = -1, method = -1, nuclide = -1, purity = -1, impurity = -1, par1 = -1,
            par2 = -1;
    };
    static FieldColumns ColumnsOfFields(const QStringList& columns);
    // How the values of one row become the fields of the record.
    static KitRecord FromValues(const FieldColumns& fields, const QVariantList& values);

    static constexpr int MaxNameLength = 50;
    // Said when no new kit number is left.
    static QString ExhaustedText();

private:
    // The steps in one write transaction (BEGIN IMMEDIATE); rolled back when one fails.
    bool InTransaction(QString* error, const std::function<bool()>& steps);
    bool Audit(const QString& action, const QString& object, const QJsonObject& details,
               QString* error);
    std::optional<QVariantList> ValuesAt(qint64 rowId, QString* error) const;
    bool ready(QString* error) const;
    bool fail(QString* error, const QSqlQuery& query) const;
    Database& db_;
    AuditTrail* audit_ = nullptr;
};
