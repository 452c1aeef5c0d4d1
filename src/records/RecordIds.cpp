#include "records/RecordIds.h"

#include <QSqlQuery>

namespace RecordIds {

std::optional<int32_t> Usable(const QVariant& value) {
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        return std::nullopt; // SQLite's integers come as qlonglong; text, reals and blobs do not
    const qlonglong number = value.toLongLong();
    if (number < 1 || number > Largest)
        return std::nullopt;
    return int32_t(number);
}

NewId Next(const QSqlDatabase& db, const QString& table) {
    NewId next;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The ID index read backwards from the top of the range; reals, texts and blobs are passed.
    if (!query.exec(QStringLiteral("SELECT ID FROM %1 WHERE ID BETWEEN 1 AND %2 AND typeof(ID) = "
                                   "'integer' ORDER BY ID DESC LIMIT 1")
                        .arg(table)
                        .arg(Largest))) {
        next.error = query.lastError();
        return next;
    }
    qint64 candidate = 1;
    if (query.next())
        candidate = query.value(0).toLongLong() + 1;
    if (query.lastError().isValid()) {
        next.error = query.lastError();
        return next;
    }
    query.finish();
    if (candidate > Largest) {
        next.outcome = NewId::Outcome::Exhausted;
        return next;
    }
    // Free under any type: a row whose ID compares equal to the candidate keeps it.
    query.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE ID = ? LIMIT 1").arg(table));
    query.addBindValue(candidate);
    if (!query.exec()) {
        next.error = query.lastError();
        return next;
    }
    if (query.next()) {
        next.error = QSqlError(QString(), QStringLiteral("ID %1 je již použito").arg(candidate),
                               QSqlError::StatementError);
        return next;
    }
    next.outcome = NewId::Outcome::Given;
    next.id = int32_t(candidate);
    return next;
}

QString ExhaustedText() {
    return QStringLiteral("nové ID by překročilo největší povolené %1").arg(Largest);
}

} // namespace RecordIds
