/*
 * Stores and reads the detector's check records on the Data2 connection. Store opens a
 * transaction, inserts the row and its counts through CheckTable, appends an audit entry when a
 * trail was given, and commits. A failing step rolls the transaction back and leaves the reason in
 * the caller's error string. Recent, Month and TodaysCheck only compute time bounds and read
 * through Between, which refuses a closed connection. RecordReference writes to the audit trail
 * only.
 */
#include "qc/CheckStore.h"

#include "core/AuditAction.h"
#include "records/AuditTrail.h"
#include "records/Database.h"

#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString NotOpen = QStringLiteral("databáze výsledků není otevřena");
const QString ReadOnly = QStringLiteral("databáze výsledků je otevřena jen pro čtení");

// Writes the reason only when the caller asked for one. It returns false so that a bool method can
// return its result directly.
bool Fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// Nothing, with the reason.
std::nullopt_t Nothing(QString* error, const QString& text) {
    Fail(error, text);
    return std::nullopt;
}

} // namespace

// Pairs the table's column names with the row's values by position. If the two lists differ in
// length, the longer one's extra entries are dropped. Null values are written as JSON null.
QJsonObject CheckStore::Values(const CheckRow& row) {
    const QStringList columns = CheckTable::Columns();
    const QVariantList values = CheckTable::Values(row);
    QJsonObject object;
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i)
        object.insert(columns[i],
                      values[i].isNull() ? QJsonValue() : QJsonValue::fromVariant(values[i]));
    return object;
}

std::optional<int64_t> CheckStore::Store(const CheckRow& row, const std::vector<CheckCount>& counts,
                                         QString* error) {
    // Checked before the transaction begins, so a closed or read-only file fails without any
    // statement being run on it.
    if (!data2_.isOpen())
        return Nothing(error, NotOpen);
    if (data2_.readOnly())
        return Nothing(error, ReadOnly);
    QSqlDatabase db = data2_.handle();
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Nothing(error, data2_.describeBriefly(begin.lastError()));
    // Releases the BEGIN query before the insert runs further queries on the same connection.
    begin.finish();
    // The ROLLBACK's own result is ignored, so the reason reported is always that of the step that
    // failed.
    auto rollback = [&](const QString& text) -> std::optional<int64_t> {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        Fail(error, text);
        return std::nullopt;
    };

    QString engineError;
    const std::optional<int64_t> id = CheckTable::Insert(db, row, counts, &engineError);
    if (!id)
        return rollback(engineError);
    // Without a trail, the check is stored with no audit entry. The entry holds the row's values
    // and the number of spectra. It is written inside the transaction, so a failed append also
    // undoes the inserted row.
    if (audit_) {
        QJsonObject details = Values(row);
        details.insert(QStringLiteral("Spektra"), int(counts.size()));
        QString auditError;
        if (!audit_->Append(AuditAction::CheckStored, QStringLiteral("Kontrola ID=%1").arg(*id),
                            AuditTrail::Json(details), &auditError))
            return rollback(auditError);
    }
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        return rollback(data2_.describeBriefly(commit.lastError()));
    return id;
}

std::optional<std::vector<CheckRow>> CheckStore::Between(const QDateTime& from, const QDateTime& to,
                                                         std::optional<CheckKind> kind,
                                                         QString* error) {
    if (!data2_.isOpen())
        return Nothing(error, NotOpen);
    return CheckTable::Between(data2_.handle(), from, to, kind, error);
}

std::optional<std::vector<CheckRow>> CheckStore::Recent(const QDateTime& now, int days,
                                                        QString* error) {
    // From the start of the first day, so that the chart's first day is whole.
    const QDateTime from(now.date().addDays(1 - days), QTime(0, 0));
    // Example with days = 90: the range starts at midnight 89 days before today, which gives 90
    // calendar days including today. The end lies one second past now, so a check stored at now
    // itself is included.
    return Between(from, now.addSecs(1), CheckKind::Daily, error);
}

std::optional<std::vector<CheckRow>> CheckStore::Month(int year, int month, QString* error) {
    const QDate first(year, month, 1);
    // An impossible date such as month 13 gives an invalid QDate and is refused before any query.
    // The end is the next month's first midnight, and addMonths carries December into January. No
    // kind is passed, so daily checks and chi-square tests are both returned.
    if (!first.isValid())
        return Nothing(error, QStringLiteral("neplatný měsíc"));
    return Between(QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0)),
                   std::nullopt, error);
}

std::optional<std::vector<CheckCount>> CheckStore::Counts(int64_t checkId, QString* error) {
    if (!data2_.isOpen())
        return Nothing(error, NotOpen);
    return CheckTable::Counts(data2_.handle(), checkId, error);
}

CheckStore::Today CheckStore::TodaysCheck(const QDateTime& now) {
    Today today;
    const QDateTime from(now.date(), QTime(0, 0));
    const QDateTime to(now.date().addDays(1), QTime(0, 0));
    // A read failure and a day without daily checks both leave status Missing; only today.error
    // tells them apart.
    const auto rows = Between(from, to, CheckKind::Daily, &today.error);
    if (!rows || rows->empty())
        return today;
    // The last row decides, because Between returns rows oldest first. Any overall verdict other
    // than Pass, NotJudged included, counts as Failed.
    today.check = rows->back();
    today.status =
        today.check->overall == CheckVerdict::Pass ? Today::Status::Passed : Today::Status::Failed;
    return today;
}

bool CheckStore::RecordReference(const QcReference& reference, QString* error) {
    // Without a trail there is nowhere to record, so this reports the not-open message. The entry
    // names the settings file rather than a check ID.
    if (!audit_)
        return Fail(error, NotOpen);
    QJsonObject details;
    details.insert(QStringLiteral("Reference_cetnost"), reference.rate);
    details.insert(QStringLiteral("Reference_datum"), QcSettingsFile::DateText(reference.date));
    details.insert(QStringLiteral("Reference_zdroj"), reference.source);
    return audit_->Record(AuditAction::ReferenceSet, QcSettingsFile::FileName,
                          AuditTrail::Json(details), error);
}
