#include "measurement/ResultStore.h"

#include "core/AppState.h"
#include "records/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

bool ResultStore::Store(ResultRecord& row, bool alreadyTried, QString* error) {
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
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
    auto rollback = [&](const QString& text) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return fail(text);
    };

    const QString when = Database::DateTimeText(row.Datum_Mereni);
    if (alreadyTried) {
        query.prepare(QStringLiteral("SELECT ID FROM Result WHERE Datum_Mereni = ? AND "
                                     "Uzivatel_M = ? AND Nazev_Kitu = ? AND Metoda = ?"));
        query.addBindValue(when);
        query.addBindValue(row.Uzivatel_M);
        query.addBindValue(row.Nazev_Kitu);
        query.addBindValue(row.Metoda);
        if (!query.exec())
            return rollback(ErrorOf(query));
        if (query.next()) {
            row.ID = query.value(0).toInt();
            query.finish();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return true;
        }
    }

    if (!query.exec(QStringLiteral("SELECT MAX(ID) FROM Result")) || !query.next())
        return rollback(ErrorOf(query));
    const QVariant largest = query.value(0);
    query.finish();
    const int32_t id = largest.isNull() ? 1 : largest.toInt() + 1;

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
    for (float value : {row.Spod_1, row.Spod_2, row.Horn_1, row.Horn_2, row.Cistota, row.Necistota,
                        row.Pozadi, row.Par_1, row.Par_2, row.Spod_3, row.Horn_3})
        query.addBindValue(double(value));
    if (!query.exec())
        return rollback(ErrorOf(query));
    query.finish(); // no statement may be open while the transaction commits

    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        return rollback(ErrorOf(commit));
    row.ID = id;
    return true;
}
