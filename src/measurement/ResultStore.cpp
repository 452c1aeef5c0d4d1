/*
 * Stores result rows in the Result table of Data2 and reads back what was kept with them. Store
 * runs as one SQLite transaction: it checks for an earlier attempt, takes a new ID from
 * RecordIds::Next, inserts the row, then its spectra, its daily check and the audit entry. Any
 * failure rolls the whole transaction back, so a row never exists without its spectra, check or
 * trail entry. Values and CheckValues render a row and a check as JSON for that audit entry.
 * Counts and CheckOf read the spectra and the check by the row's ID.
 */
#include "measurement/ResultStore.h"

#include "core/AppState.h"
#include "records/AuditTrail.h"
#include "records/Database.h"
#include "records/RecordIds.h"

#include <QJsonObject>

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// The audit record of a row. Rates are widened to double because QJsonObject holds numbers as
// double, and the time uses the same text form as the stored column.
QJsonObject ResultStore::Values(const ResultRecord& row) {
    QJsonObject values;
    values.insert(QStringLiteral("ID"), row.ID);
    values.insert(QStringLiteral("Datum_Mereni"), Database::DateTimeText(row.Datum_Mereni));
    values.insert(QStringLiteral("Uzivatel_M"), row.Uzivatel_M);
    values.insert(QStringLiteral("Nazev_Kitu"), row.Nazev_Kitu);
    values.insert(QStringLiteral("Metoda"), row.Metoda);
    values.insert(QStringLiteral("Nuklid"), row.Nuklid);
    const std::pair<const char*, float> rates[] = {
        {"Spod_1", row.Spod_1}, {"Spod_2", row.Spod_2},   {"Horn_1", row.Horn_1},
        {"Horn_2", row.Horn_2}, {"Cistota", row.Cistota}, {"Necistota", row.Necistota},
        {"Pozadi", row.Pozadi}, {"Par_1", row.Par_1},     {"Par_2", row.Par_2},
        {"Spod_3", row.Spod_3}, {"Horn_3", row.Horn_3}};
    for (const auto& [name, value] : rates)
        values.insert(QLatin1String(name), double(value));
    return values;
}

QJsonObject ResultStore::CheckValues(const ResultCheck& check) {
    QJsonObject values;
    // A check without an ID is recorded as JSON null rather than as a number.
    values.insert(QStringLiteral("ID"),
                  check.checkId ? QJsonValue(qint64(*check.checkId)) : QJsonValue());
    values.insert(QStringLiteral("Stav"), CheckTable::StatusText(check.status));
    values.insert(QStringLiteral("Pokracovano"), check.goneOn);
    return values;
}

bool ResultStore::Store(ResultRecord& row, const std::vector<StoredCount>& counts,
                        bool alreadyTried, QString* error) {
    // Without a check, no check row is inserted and the audit entry has no "Kontrola".
    return Store(row, counts, std::nullopt, alreadyTried, error);
}

bool ResultStore::Store(ResultRecord& row, const std::vector<StoredCount>& counts,
                        const std::optional<ResultCheck>& check, bool alreadyTried,
                        QString* error) {
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // This fails before any transaction is begun, so there is nothing to roll back.
    if (!data2_.isOpen())
        return fail(QStringLiteral("databáze výsledků není otevřena"));

    // The worker's words for what went wrong (a full disk, a read-only or damaged file, another
    // program's lock), naming the file.
    auto ErrorOf = [this](const QSqlQuery& query) {
        return data2_.describeBriefly(query.lastError());
    };
    QSqlDatabase db = data2_.handle();
    QSqlQuery query(db);
    // IMMEDIATE takes the write lock before the largest ID is read, so no other writer can slip
    // a row with the same ID in between.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(ErrorOf(query));
    // The ROLLBACK runs on a fresh query and its own outcome is ignored; the caller always
    // receives the original error.
    auto rollback = [&](const QString& text) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return fail(text);
    };

    // One text is used for the duplicate lookup, the insert and the check row, so a repeated
    // attempt matches the stored time character for character.
    const QString when = Database::DateTimeText(row.Datum_Mereni);
    if (alreadyTried) {
        // Only rows whose ID is an integer in the int32 range count, and the first one returned is
        // taken as this result.
        query.prepare(QStringLiteral("SELECT ID FROM Result WHERE Datum_Mereni = ? AND "
                                     "Uzivatel_M = ? AND Nazev_Kitu = ? AND Metoda = ? AND "
                                     "typeof(ID) = 'integer' AND ID BETWEEN 1 AND 2147483647"));
        query.addBindValue(when);
        query.addBindValue(row.Uzivatel_M);
        query.addBindValue(row.Nazev_Kitu);
        query.addBindValue(row.Metoda);
        if (!query.exec())
            return rollback(ErrorOf(query));
        if (query.next()) {
            // A value RecordIds::Usable rejects leaves the ID at 0 while still reporting success.
            row.ID = RecordIds::Usable(query.value(0)).value_or(0);
            // The statement is released before ROLLBACK. Nothing was written, and neither spectra
            // nor an audit entry are added a second time.
            query.finish();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return true;
        }
    }

    // Among the rows' usable IDs, and free: a row with a foreign ID never lends it its number.
    const RecordIds::NewId next = RecordIds::Next(db, QStringLiteral("Result"));
    // An exhausted ID range has its own message; any other outcome that is not Given reports the
    // engine's error.
    if (next.outcome == RecordIds::NewId::Outcome::Exhausted)
        return rollback(RecordIds::ExhaustedText());
    if (next.outcome != RecordIds::NewId::Outcome::Given)
        return rollback(data2_.describeBriefly(next.error));
    const int32_t id = next.id;

    query.prepare(QStringLiteral(
        "INSERT INTO Result (ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, Metoda, Nuklid, Spod_1, "
        "Spod_2, Horn_1, Horn_2, Cistota, Necistota, Pozadi, Par_1, Par_2, Spod_3, Horn_3) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(when);
    query.addBindValue(row.Uzivatel_M);
    query.addBindValue(row.Nazev_Kitu);
    query.addBindValue(row.Metoda);
    query.addBindValue(row.Nuklid);
    // The order here must follow the column list after Nuklid.
    for (float value : {row.Spod_1, row.Spod_2, row.Horn_1, row.Horn_2, row.Cistota, row.Necistota,
                        row.Pozadi, row.Par_1, row.Par_2, row.Spod_3, row.Horn_3})
        query.addBindValue(double(value));
    if (!query.exec())
        return rollback(ErrorOf(query));
    // The insert statement is released before the other writers use the same connection.
    query.finish();

    // The raw data behind the row, and the trail's entry, in the row's own transaction.
    QString engineError;
    // The spectra are keyed by the new ID. A failure there undoes the row as well.
    if (!StoredSpectra::Insert(db, id, counts, &engineError))
        return rollback(engineError);
    if (check && !CheckTable::InsertResultCheck(db, id, when, *check, &engineError))
        return rollback(engineError);
    // The audit entry is written inside the transaction, so a trail that cannot be written also
    // undoes the stored row.
    if (audit_) {
        ResultRecord stored = row;
        stored.ID = id;
        QJsonObject details = Values(stored);
        details.insert(QStringLiteral("Spektra"), int(counts.size()));
        if (check)
            details.insert(QStringLiteral("Kontrola"), CheckValues(*check));
        QString auditError;
        if (!audit_->Append(AuditAction::ResultStored, QStringLiteral("Result ID=%1").arg(id),
                            AuditTrail::Json(details), &auditError))
            return rollback(auditError);
    }

    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        return rollback(ErrorOf(commit));
    // row.ID changes only after a successful commit; a failed attempt leaves it as it was.
    row.ID = id;
    return true;
}

std::optional<std::vector<StoredCount>> ResultStore::Counts(int32_t id, QString* error) {
    if (!data2_.isOpen()) {
        if (error)
            *error = QStringLiteral("databáze výsledků není otevřena");
        return std::nullopt;
    }
    // An ID below 1 returns an empty list without querying.
    if (id < 1)
        return std::vector<StoredCount>{}; // a row without a usable ID has no spectra
    return StoredSpectra::Load(data2_.handle(), id, error);
}

std::optional<std::optional<ResultCheck>> ResultStore::CheckOf(const ResultRecord& row,
                                                               QString* error) {
    if (!data2_.isOpen()) {
        if (error)
            *error = QStringLiteral("databáze výsledků není otevřena");
        return std::nullopt;
    }
    // A file of an older build may not have the table yet (it is added at start-up).
    if (data2_.hasTable(QStringLiteral("Vysledek_Kontrola")) == Database::TablePresence::Absent)
        return std::optional<ResultCheck>();
    // The check is looked up by both the row's ID and its time text.
    return CheckTable::LoadResultCheck(data2_.handle(), row.ID,
                                       Database::DateTimeText(row.Datum_Mereni), error);
}
