/*
 * Writes the Audit table's hash-chained entries on the database's one connection. Append reads the
 * tail entry, builds the next one from the clock and the shell's current user, hashes it with
 * AuditChain, inserts it and queues it in the outbox, all inside a write transaction the caller
 * already holds. Record wraps a single Append in its own BEGIN IMMEDIATE and COMMIT and rolls back
 * on any failure. Json, Values and Changes build the JSON text callers pass as details.
 */
#include "records/AuditTrail.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Services.h"
#include "outbox/Outbox.h"
#include "records/AuditChain.h"
#include "records/Database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>

const QString AuditTrail::Table = QStringLiteral("Audit");

QString AuditTrail::CreateStatement() {
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Audit (Poradi INTEGER PRIMARY KEY, "
        "Cas_UTC TEXT NOT NULL, Cas_Mistni TEXT NOT NULL, Uzivatel TEXT, "
        "Akce TEXT NOT NULL, Objekt TEXT, Podrobnosti TEXT, Otisk TEXT NOT NULL)");
}

AuditTrail::AuditTrail(Database& db, Services& services) : db_(db), services_(services) {}

bool AuditTrail::isAvailable() const {
    return db_.isOpen() && !db_.readOnly();
}

bool AuditTrail::Append(const QString& action, const QString& object, const QString& details,
                        QString* error) {
    auto fail = [&](const QSqlQuery& query) {
        if (error)
            *error = db_.describeBriefly(query.lastError());
        return false;
    };
    if (!isAvailable()) {
        if (error)
            *error = QStringLiteral("databáze není otevřena pro zápis");
        return false;
    }
    QSqlQuery query(db_.handle());
    query.setForwardOnly(true);
    // The highest Poradi is the chain's tail; with an empty table the entry becomes number 1 and
    // follows GenesisHash. Reading it inside the same transaction as the insert keeps number and
    // previous hash in step.
    if (!query.exec(QStringLiteral("SELECT Poradi, Otisk FROM Audit ORDER BY Poradi DESC LIMIT 1")))
        return fail(query);
    AuditChain::Entry entry;
    QString previous = AuditChain::GenesisHash();
    if (query.next()) {
        entry.number = query.value(0).toLongLong() + 1;
        previous = query.value(1).toString();
    } else {
        entry.number = 1;
    }
    // Releases the SELECT's result set before the same query object is prepared again for the
    // insert.
    query.finish();

    const QDateTime now = services_.clock.now();
    entry.utc = now.toUTC().toString(Qt::ISODateWithMs);
    // Converting to a fixed offset equal to the local one keeps the same moment while making the
    // text carry that offset.
    entry.local = now.toLocalTime()
                      .toOffsetFromUtc(now.toLocalTime().offsetFromUtc())
                      .toString(Qt::ISODateWithMs);
    entry.user = services_.state.shell.CurrentUserName;
    entry.action = action;
    entry.object = object;
    entry.details = details;
    entry.hash = AuditChain::Hash(previous, entry);
    // An empty hash means libcrypto failed; nothing is inserted, so no entry is stored without an
    // Otisk.
    if (entry.hash.isEmpty()) {
        if (error)
            *error = QStringLiteral("otisk záznamu nelze spočítat");
        return false;
    }

    query.prepare(QStringLiteral("INSERT INTO Audit (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(QLatin1String(AuditChain::Columns)));
    // Bind order follows AuditChain::Columns: number, both times, user, action, object, details,
    // hash.
    for (const QVariant& value :
         {QVariant(entry.number), QVariant(entry.utc), QVariant(entry.local), QVariant(entry.user),
          QVariant(entry.action), QVariant(entry.object), QVariant(entry.details),
          QVariant(entry.hash)})
        query.addBindValue(value);
    if (!query.exec())
        return fail(query);
    query.finish();
    // A station of the shared archive queues the entry for it in the same transaction.
    QString outboxError;
    // On an outbox failure the Audit row is already inserted; returning false leaves the caller to
    // roll back so neither is kept.
    if (!Outbox::Enqueue(db_.handle(), entry.number, action, details, entry.utc, &outboxError)) {
        if (error)
            *error = outboxError;
        return false;
    }
    return true;
}

bool AuditTrail::Record(const QString& action, const QString& object, const QString& details,
                        QString* error) {
    // Without a writable database no transaction is started; Append then fails with its own
    // message.
    if (!isAvailable())
        return Append(action, object, details, error);
    QSqlDatabase db = db_.handle();
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (error)
            *error = db_.describeBriefly(begin.lastError());
        return false;
    }
    begin.finish();
    // Rolling back drops whatever Append wrote before it failed, the entry or its outbox row.
    if (!Append(action, object, details, error)) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        if (error)
            *error = db_.describeBriefly(commit.lastError());
        // The rollback after a failed COMMIT keeps the connection from staying inside the
        // transaction.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

QString AuditTrail::Json(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject AuditTrail::Values(const QStringList& columns, const QVariantList& values) {
    QJsonObject object;
    // Pairs by position up to the shorter list; extra entries of the longer list are ignored.
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        object.insert(columns[i], QJsonValue::fromVariant(values[i]));
    return object;
}

QJsonObject AuditTrail::Changes(const QStringList& columns, const QVariantList& oldValues,
                                const QVariantList& newValues) {
    QJsonObject object;
    for (int i = 0; i < columns.size() && i < oldValues.size() && i < newValues.size(); ++i) {
        const QJsonValue before = QJsonValue::fromVariant(oldValues[i]);
        const QJsonValue after = QJsonValue::fromVariant(newValues[i]);
        // Only columns whose JSON form differs are kept: Stav going from chybi to vyhovela gives
        // {"Stav": ["chybi", "vyhovela"]}; values converting to the same JSON count as unchanged.
        if (before != after)
            object.insert(columns[i], QJsonArray{before, after});
    }
    return object;
}
