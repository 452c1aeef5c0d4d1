#pragma once

#include "core/AuditAction.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;
struct Services;

// The audit trail of one database file: the table Audit, one hash-chained entry per change
// (AuditChain). Kit changes go into kit.mdb; results, logins and the instrument's settings into
// Results.mdb. An entry is written on the file's one connection and, for a change of the file,
// in the same transaction as the change: the change and its entry are stored together or not
// at all.
class AuditTrail {
public:
    static const QString Table;
    // Creates the table where it is missing (start-up upgrade, on the open connection).
    static QString CreateStatement();

    AuditTrail(Database& db, Services& services);

    // Appends one entry inside the write transaction the caller holds (BEGIN IMMEDIATE), with
    // the current time and user.
    bool Append(const QString& action, const QString& object, const QString& details,
                QString* error = nullptr);
    // An event that changes nothing else in the file (a login): its own transaction.
    bool Record(const QString& action, const QString& object, const QString& details,
                QString* error = nullptr);

    bool isAvailable() const;
    Database& database() { return db_; }

    // Details as compact JSON text.
    static QString Json(const QJsonObject& object);
    // A row's columns and values as a JSON object.
    static QJsonObject Values(const QStringList& columns, const QVariantList& values);
    // The columns whose value differs, each as [old, new].
    static QJsonObject Changes(const QStringList& columns, const QVariantList& oldValues,
                               const QVariantList& newValues);

private:
    Database& db_;
    Services& services_;
};
