/*
 * Runs archive reads on one PostgreSQL connection, which it opens on first use and keeps between
 * requests. Read turns each ArchiveReadRequest into statements from ArchiveListStatements and runs
 * them through Exec, which reconnects once when a reused connection has dropped. Each request then
 * gets exactly one Answered carrying its ticket, whether the read succeeded, failed or was
 * skipped. A request whose selection ForgottenSelections reports is answered without touching the
 * server.
 */
#include "archiveread/ArchiveReader.h"

#include "archiveread/ArchiveListStatements.h"
#include "archivesync/ArchiveSchema.h"
#include "archivesync/ArchiveSync.h"

#include <algorithm>

ArchiveReader::ArchiveReader(Settings settings,
                             std::shared_ptr<const ForgottenSelections> forgotten)
    : settings_(std::move(settings)), forgotten_(std::move(forgotten)) {}

bool ArchiveReader::Connect(QString* error) {
    if (!connection_.open(settings_.conninfo, settings_.connectTimeoutMs, error))
        return false;
    // One timeout bounds both the client's wait and, through statement_timeout, the server's work;
    // the false argument makes both settings last for the session.
    const int timeout = settings_.statementTimeoutMs;
    // The server gives up on its side too; this connection never writes.
    const ArchiveConnection::Statement session{
        {},
        "SELECT set_config('statement_timeout', $1, false),"
        " set_config('default_transaction_read_only', 'on', false)",
        {ArchiveConnection::Value::Text(QByteArray::number(timeout))}};
    if (!connection_.exec(session, timeout, error))
        return false;
    // The version query also checks that the schema exists: if it fails while the connection stays
    // open, the server answered. The error is then replaced and the connection closed, so the next
    // request connects again.
    if (!connection_.exec(ArchiveSchema::VersionQuery, timeout, error)) {
        if (connection_.isOpen()) {
            *error = QStringLiteral("archiv není připraven (tavorin-archive init)");
            connection_.close();
        }
        return false;
    }
    return true;
}

std::optional<ArchiveConnection::Rows>
ArchiveReader::Exec(const ArchiveConnection::Statement& statement, QString* error) {
    // A connection that lay idle may have been dropped meanwhile (a server restart): a failure
    // on it gets one new connection at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool reused = connection_.isOpen();
        if (!reused && !Connect(error))
            return std::nullopt;
        if (auto rows = connection_.exec(statement, settings_.statementTimeoutMs, error))
            return rows;
        // A retry happens only when a reused connection failed and is now closed. A still-open
        // connection means the server rejected the statement; a failure on a fresh connection, or
        // one after abort_ is set, ends the loop.
        if (connection_.isOpen() || !reused || abort_)
            return std::nullopt; // the server answered with an error, or a new connection broke
    }
    return std::nullopt;
}

void ArchiveReader::Read(const ArchiveReadRequest& request) {
    ArchiveReadAnswer answer;
    answer.ticket = request.ticket;
    // Selection 0 is never checked against the forgotten set.
    if (request.selection != 0 && forgotten_ && forgotten_->Forgotten(request.selection)) {
        emit Answered(answer);
        return;
    }
    QString error;
    switch (request.kind) {
    case ArchiveReadRequest::Kind::Rows: {
        const ArchiveListStatements::Built built = ArchiveListStatements::Rows(
            request.query, request.offset, request.limit, request.total);
        if (built.empty) {
            answer.ok = true;
            break;
        }
        const auto rows = Exec(built.statement, &error);
        if (!rows)
            break;
        // Rows that RowOf cannot read are skipped, so a page may come back shorter than asked; a
        // reversed read is turned back into ascending order here.
        for (const auto& values : *rows)
            if (auto row = ArchiveListStatements::RowOf(values))
                answer.rows.push_back(std::move(*row));
        if (built.reversed)
            std::reverse(answer.rows.begin(), answer.rows.end());
        answer.ok = true;
        break;
    }
    case ArchiveReadRequest::Kind::Count: {
        const auto rows = Exec(ArchiveListStatements::Count(request.query).statement, &error);
        if (!rows)
            break;
        // An empty answer or a null count gives 0.
        answer.count = rows->empty() || rows->front().empty() || !rows->front().front()
                           ? 0
                           : rows->front().front()->toLongLong();
        answer.ok = true;
        break;
    }
    case ArchiveReadRequest::Kind::Counts: {
        // Which columns the archive's spectra have (it may have been upgraded meanwhile).
        const auto version = Exec({{}, ArchiveSchema::VersionQuery, {}}, &error);
        if (!version)
            break;
        const auto rows =
            Exec(ArchiveListStatements::Counts(request.key, ArchiveSchema::VersionOf(*version))
                     .statement,
                 &error);
        if (!rows)
            break;
        answer.counts = StoredSpectra::CountsFromValues(ArchiveListStatements::CountValues(*rows));
        answer.ok = true;
        break;
    }
    }
    if (!answer.ok) {
        // The worker reads the short words; the server's own text is for the technician.
        qWarning("Archiv výsledků (čtení): %s", qPrintable(error));
        answer.error =
            error.isEmpty() ? QStringLiteral("neznámá chyba") : ArchiveSync::Brief(error);
    }
    emit Answered(answer);
}
