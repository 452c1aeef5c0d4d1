/*
 * Runs the results list over the grid model and the results database. LoadResultsList builds a
 * ResultsQuery and hands it to the grid. CellClicked and Pick read the chosen row, found by its
 * rowid, into the shared CurrentResult. Info paints the current row while the stored result is
 * shown. Delete asks for confirmation, then removes the row, its spectra and an audit entry in one
 * transaction and reloads the list. Before reading or deleting, the ID stored under the rowid is
 * compared with the ID the grid shows, so a row replaced since listing is left alone.
 */
#include "archive/ResultsList.h"

#include "archive/ResultRow.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "core/Services.h"
#include "records/Database.h"
#include "records/RecordIds.h"
#include "records/StoredSpectra.h"

#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString ErrorText(const QSqlQuery& query) {
    const QString text = query.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("neznámá chyba databáze") : text;
}

// The placeholder row shows "?" in its ID cell, and a cell outside the grid is empty; neither has
// a result.
bool HasResult(const QString& idText) {
    return !idText.isEmpty() && idText != QStringLiteral("?");
}

} // namespace

ResultsList::ResultsList(Services& services, Database& data2, ShowStoredResult showStored)
    : services_(services), data2_(data2), audit_(data2, services),
      showStored_(std::move(showStored)), grid_(std::make_unique<ResultsGridModel>()) {}

ResultsList::~ResultsList() = default;

// Any mode but 1 becomes 0, and from, to, kits and order are then ignored. On success the current
// cell goes to row 1, column 1.
bool ResultsList::LoadResultsList(int mode, const QDateTime& from, const QDateTime& to,
                                  const QStringList& kits, ResultsQuery::Order order) {
    ResultsQuery query;
    query.mode = mode == 1 ? 1 : 0;
    if (query.mode == 1) {
        query.from = from;
        query.to = to;
        query.kits = kits;
        query.order = order;
    }
    QString error;
    if (!grid_->setSelection(data2_, query, &error)) {
        services_.dialogs.MessageBox(MessageIcon::Error, error);
        return false;
    }
    setCurrentCell(1, 1);
    return true;
}

// Today, as the services' clock gives it, from 00:00:00 to 23:59:59.
bool ResultsList::LoadToday() {
    const QDate today = services_.clock.now().date();
    return LoadResultsList(1, QDateTime(today, QTime(0, 0, 0)), QDateTime(today, QTime(23, 59, 59)),
                           {}, ResultsQuery::Order::ById);
}

// The row is kept within 1..gridRows(), and the column within 0..ColumnCount - 1.
void ResultsList::setCurrentCell(int gridRow, int column) {
    currentRow_ = std::clamp(gridRow, 1, grid_->gridRows());
    currentColumn_ = std::clamp(column, 0, ResultsGridModel::ColumnCount - 1);
}

void ResultsList::CellClicked(int gridRow, int column) {
    setCurrentCell(gridRow, column);
    Pick(currentRow_);
}

void ResultsList::Pick(int gridRow) {
    ResultRecord& current = services_.state.measurement.CurrentResult;
    const QString id = grid_->cell(gridRow, 0);
    // The ID is cleared first, so a row that cannot be read leaves CurrentResult with ID 0 rather
    // than the previous result's ID.
    current.ID = 0;
    if (!HasResult(id))
        return;
    // The row the worker touched, by its hidden ID and the stored row it was read from: two
    // results of the same second, or with the same ID in an older file, are never confused.
    ReadRow(grid_->rowKey(gridRow), id);
}

// Key 0 is the placeholder row or a row the grid could not read. The stored ID is formatted by the
// grid's own rule before it is compared with the shown text. On a mismatch, CurrentResult stays
// untouched.
bool ResultsList::ReadRow(qint64 key, const QString& id) {
    if (key == 0 || !data2_.isOpen())
        return false;
    QSqlQuery query(data2_.handle());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ") +
                  ResultsGridModel::ColumnNames().join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM Result WHERE rowid = ?"));
    query.addBindValue(key);
    if (!query.exec() || !query.next() || ResultsGridModel::IdText(query.value(0)) != id)
        return false;
    ResultRow::Take([&query](const char* column) { return query.value(QLatin1String(column)); },
                    services_.state.measurement.CurrentResult);
    return true;
}

// Passes CurrentResult's method code. The orange paint is removed as soon as showStored_ returns.
void ResultsList::Info() {
    const int row = currentRow_;
    grid_->setPaintedRow(row);
    if (showStored_)
        showStored_(services_.state.measurement.CurrentResult.Metoda);
    grid_->setPaintedRow(0);
}

void ResultsList::Delete() {
    const int row = currentRow_;
    const QString id = grid_->cell(row, 0);
    if (!HasResult(id) || !data2_.isOpen())
        return;
    const qint64 key = grid_->rowKey(row);
    {
        QSqlQuery find(data2_.handle());
        find.setForwardOnly(true);
        find.prepare(QStringLiteral("SELECT ID FROM Result WHERE rowid = ?"));
        find.addBindValue(key);
        // Checks the rowid still holds the ID shown before asking, so no question is put about a
        // row that has gone or changed.
        if (key == 0 || !find.exec() || !find.next() ||
            ResultsGridModel::IdText(find.value(0)) != id)
            return; // no longer stored: nothing to ask
    }

    // The method name comes from MethodNames when the code in column 4 indexes it; otherwise the
    // line stays blank.
    const int method = int(NumberText::DecimalTextToNumber(grid_->cell(row, 4)));
    const QStringList& names = services_.state.MethodNames;
    PromptRequest prompt = PromptRequest::Question(
        QStringLiteral("Zrušení záznamu Výsledku Měření z databáze"),
        QStringLiteral("Chcete zrušit záznam ") + CrLf + CrLf + QStringLiteral("Měřeno : ") +
            grid_->cell(row, 1) + CrLf + QStringLiteral("Měřil : ") + grid_->cell(row, 2) + CrLf +
            QStringLiteral("Metoda : ") +
            (method >= 0 && method < names.size() ? names[method] : QString()),
        QStringLiteral("Ano"), QStringLiteral("Ne"));
    // Any answer but 1 cancels the deletion.
    if (services_.dialogs.Prompt(prompt) != 1)
        return;

    QString error;
    if (!DeleteRow(key, &error)) {
        services_.dialogs.MessageBox(
            MessageIcon::Error,
            QStringLiteral("Záznam se nepodařilo zrušit, zůstal v databázi.") + CrLf + error);
        return;
    }
    // The selection read again: with results left the list shows the whole archive; without
    // any it shows the placeholder row, never the deleted result.
    if (!grid_->refresh(&error)) {
        services_.dialogs.MessageBox(MessageIcon::Error, error);
        return;
    }
    if (grid_->recordCount() >= 1)
        LoadResultsList(0, {}, {});
    else
        setCurrentCell(1, 1);
}

// BEGIN IMMEDIATE takes the write lock at the start, so the row read for the trail is the row
// deleted. Every failure after it goes through rollback. Here error must not be null. SELECT *
// keeps every column of the row, including any the grid does not list.
bool ResultsList::DeleteRow(qint64 key, QString* error) {
    QSqlDatabase db = data2_.handle();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *error = ErrorText(query);
        return false;
    }
    query.finish();
    auto rollback = [&](const QString& text) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        *error = text;
        return false;
    };
    // The row's values go into the trail's entry, written in the deletion's transaction.
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT * FROM Result WHERE rowid = ?"));
    query.addBindValue(key);
    if (!query.exec())
        return rollback(ErrorText(query));
    if (!query.next())
        return rollback(QStringLiteral("Záznam již v databázi není."));
    const QSqlRecord record = query.record();
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < record.count(); ++i) {
        columns << record.fieldName(i);
        values << query.value(i);
    }
    const QVariant storedId = record.value(QStringLiteral("ID"));
    const std::optional<int32_t> id = RecordIds::Usable(storedId);
    // finish() releases the SELECT before the statement object is reused for the DELETE.
    query.finish();
    query.prepare(QStringLiteral("DELETE FROM Result WHERE rowid = ?"));
    query.addBindValue(key);
    if (!query.exec())
        return rollback(ErrorText(query));
    query.finish();
    // Its spectra go with it: a later result may be given the same ID. A row without a usable
    // ID never had any.
    QString engineError;
    // A negative count from RemoveOrphaned is a failure and undoes the deletion.
    const int spectra = id ? StoredSpectra::RemoveOrphaned(db, *id, &engineError) : 0;
    if (spectra < 0)
        return rollback(engineError);
    QJsonObject details = AuditTrail::Values(columns, values);
    details.insert(QStringLiteral("Spektra"), spectra);
    QString auditError;
    // The entry's subject uses the usable ID or, failing that, the stored value formatted as the
    // grid shows it.
    if (!audit_.Append(AuditAction::ResultDeleted,
                       QStringLiteral("Result ID=%1")
                           .arg(id ? QString::number(*id) : ResultsGridModel::IdText(storedId)),
                       AuditTrail::Json(details), &auditError))
        return rollback(auditError);
    QSqlQuery commit(db);
    // A failed COMMIT is rolled back, so the row and its spectra stay stored.
    if (!commit.exec(QStringLiteral("COMMIT")))
        return rollback(ErrorText(commit));
    return true;
}
