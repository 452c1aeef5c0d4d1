/*
 * Drives the results list while it shows the shared archive. Load hands the query to the model and
 * puts the cursor on the first row once the archive has answered. Pick copies an archived row into
 * CurrentResult by column name. Info and ReadAll start a read of the archive and wait in waitUntil
 * while the screen's events run; a local variable captured by reference collects the answer, and
 * the status line shows a message only for the duration of the wait. Delete only explains why
 * nothing is removed.
 */
#include "archive/SharedResultsList.h"

#include "archive/ResultRow.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"

#include <algorithm>

namespace {

// How long "reading ..." stays on the status line at most (the reader's time-outs are shorter).
constexpr int ReadingSeconds = 60;

} // namespace

SharedResultsList::SharedResultsList(Services& services, SharedResults& source, ShowArchived show)
    : services_(services), source_(source), show_(std::move(show)),
      grid_(std::make_unique<SharedResultsModel>(source)) {}

SharedResultsList::~SharedResultsList() = default;

void SharedResultsList::Load(const ResultsQuery& query, SharedResultsModel::Done done) {
    // The callback runs when the model answers; only a successful selection moves the current cell
    // to row 1, column 1, and this happens before done is told.
    grid_->Select(query, [this, done](bool ok, const QString& error) {
        if (ok)
            setCurrentCell(1, 1);
        if (done)
            done(ok, error);
    });
}

void SharedResultsList::Cancel() {
    grid_->Cancel();
}

void SharedResultsList::setCurrentCell(int gridRow, int column) {
    // Clamped so that a click beyond the grid lands on its last row and a column beyond the model
    // lands on its last column.
    currentRow_ = std::clamp(gridRow, 1, grid_->gridRows());
    currentColumn_ = std::clamp(column, 0, SharedResultsModel::ColumnCount - 1);
}

void SharedResultsList::CellClicked(int gridRow, int column) {
    setCurrentCell(gridRow, column);
    Pick(currentRow_);
}

QString SharedResultsList::DeletedText(const SharedResults::Row& row) {
    // Deleted where it was stored (the row names the station): by whom and when.
    QString text = QStringLiteral("Výsledek byl zrušen");
    QStringList who;
    if (!row.deletedBy.isEmpty())
        who << row.deletedBy;
    if (row.deletedAt.isValid())
        who << ResultsGridModel::DateText(row.deletedAt.toLocalTime());
    if (!who.isEmpty())
        text += QStringLiteral(": ") + who.join(QStringLiteral(", "));
    return text + u'.';
}

void SharedResultsList::Pick(int gridRow) {
    ResultRecord& current = services_.state.measurement.CurrentResult;
    // ID is zeroed first, so a row not read yet leaves CurrentResult with ID 0 rather than the ID
    // of the previously picked row.
    current.ID = 0;
    const SharedResults::Row* row = grid_->archivedRow(gridRow);
    if (!row)
        return;
    const QStringList& columns = ResultsGridModel::ColumnNames();
    // Each field is looked up by its column name in ColumnNames; a name that is not found gives
    // index -1, for which QVariantList::value returns an empty QVariant.
    ResultRow::Take(
        [row, &columns](const char* column) {
            return row->values.value(int(columns.indexOf(QLatin1String(column))));
        },
        current);
    if (row->deleted)
        services_.status.ShowStatusMessage(DeletedText(*row), 5);
}

void SharedResultsList::Info(const Waiting& waiting) {
    const int gridRow = currentRow_;
    const SharedResults::Row* row = grid_->archivedRow(gridRow);
    if (!row)
        return;
    // The key is copied out of the row so that the read does not depend on the row staying in the
    // model while events run during the wait.
    const SharedResults::Key key = row->key;
    grid_->setPaintedRow(gridRow);
    services_.status.ShowStatusMessage(QStringLiteral("Čtu spektra výsledku z archivu ..."),
                                       ReadingSeconds);
    // The archive answers within its time-out, or says why not; the screen lives meanwhile.
    std::optional<SharedResults::Answer<std::vector<StoredCount>>> counts;
    source_.ReadCounts(key, &context_,
                       [&counts](const SharedResults::Answer<std::vector<StoredCount>>& answer) {
                           counts = answer;
                       });
    if (waiting)
        waiting(true);
    // Waits, with the screen's events running, until the callback has stored the answer; show_
    // then receives it, including the error text when the read failed.
    services_.clock.waitUntil([&counts] { return counts.has_value(); });
    if (waiting)
        waiting(false);
    services_.status.ShowStatusMessage(QString(), 0);
    if (show_)
        show_(services_.state.measurement.CurrentResult.Metoda, *counts, key.station);
    // Row 0 ends the orange painting set before the read.
    grid_->setPaintedRow(0);
}

void SharedResultsList::Delete() {
    const SharedResults::Row* row = grid_->archivedRow(currentRow_);
    if (!row)
        return;
    // The archive keeps every result; a deletion is made where the result is stored, and reaches
    // the archive from there as a record of its own.
    const QString text =
        row->key.station == source_.station()
            ? QStringLiteral("Seznam ukazuje archiv výsledků všech pracovišť, který je jen ke "
                             "čtení.\r\nVýsledek tohoto pracoviště zrušíte v seznamu tohoto "
                             "pracoviště (Vyber bez volby „Všechna pracoviště“).")
            : QStringLiteral("Výsledek pracoviště „%1“ je v archivu jen ke čtení.\r\nZrušit jej "
                             "lze jen na tom pracovišti.")
                  .arg(row->key.station);
    services_.dialogs.MessageBox(MessageIcon::Information, text);
}

bool SharedResultsList::ReadAll(const Waiting& waiting) {
    services_.status.ShowStatusMessage(QStringLiteral("Čtu výsledky z archivu pro tisk ..."),
                                       ReadingSeconds);
    std::optional<QString> failure;
    bool answered = false;
    grid_->ReadAll([&](bool ok, const QString& error) {
        answered = true;
        if (!ok)
            failure = error;
    });
    // The model may answer before ReadAll gets here, in which case waiting is never told true; it
    // is still told false afterwards.
    if (waiting && !answered)
        waiting(true);
    services_.clock.waitUntil([&answered] { return answered; });
    if (waiting)
        waiting(false);
    services_.status.ShowStatusMessage(QString(), 0);
    // failure is set only by a failed answer, so a failure with an empty error text still stops
    // the report.
    if (!failure)
        return true;
    services_.dialogs.MessageBox(
        MessageIcon::Error,
        QStringLiteral("Výsledky se z archivu nepodařilo přečíst, sestava se netiskne.\r\n") +
            *failure);
    return false;
}
