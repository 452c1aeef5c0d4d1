/*
 * Drives one libpq connection without ever blocking inside libpq. open starts a non-blocking
 * connect and polls it; exec and prepare send one command and collect its results; pipeline sends
 * many commands at once and reads their replies up to the sync point. Each turns its time-out into
 * a deadline on a monotonic clock and waits only through waitFor or flush, which poll the socket
 * in SliceMs slices and check the abort flag between slices. Every failure of the connection
 * itself goes through fail, which records the text and closes the connection, so callers use
 * isOpen to tell a refused statement (still open) from a lost connection (closed).
 */
#include "archivesync/ArchiveConnection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <poll.h>

namespace {

// steady_clock does not jump with the wall clock, so a clock change cannot move a deadline set
// from it.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each wait is cut into slices this long, so that the abort flag is seen soon.
constexpr int SliceMs = 100;

QString Text(const char* message) {
    return QString::fromUtf8(message).trimmed();
}

} // namespace

ArchiveConnection::ArchiveConnection(const std::atomic<bool>* abort) : abort_(abort) {}

ArchiveConnection::~ArchiveConnection() {
    close();
}

bool ArchiveConnection::isOpen() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

bool ArchiveConnection::inTransaction() const {
    return conn_ && PQtransactionStatus(conn_) == PQTRANS_INTRANS;
}

void ArchiveConnection::close() {
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
}

int ArchiveConnection::backendPid() const {
    return conn_ ? PQbackendPID(conn_) : 0;
}

// Closing on every such failure leaves no half-used connection behind; the next use must open a
// new one.
bool ArchiveConnection::fail(const QString& text, QString* error) {
    if (error)
        *error = text;
    close();
    return false;
}

bool ArchiveConnection::waitFor(Wait what, double deadline, QString* error) {
    for (;;) {
        if (abort_ && abort_->load())
            return fail(QStringLiteral("přerušeno"), error);
        const double remaining = deadline - Now();
        if (remaining <= 0)
            return fail(QStringLiteral("server neodpověděl včas"), error);
        pollfd fd{};
        fd.fd = PQsocket(conn_);
        if (fd.fd < 0)
            return fail(QStringLiteral("spojení se serverem je přerušeno"), error);
        fd.events = what == Wait::Read ? POLLIN : POLLOUT;
        // A slice is at most SliceMs and never longer than the time that remains, rounded up: 42.3
        // ms left gives a 43 ms poll, 2 s left gives 100 ms.
        const int ms = std::min<int>(SliceMs, int(std::ceil(remaining * 1000)));
        const int rc = ::poll(&fd, 1, ms);
        // Any event counts, including an error or hang-up on the socket; the caller's next libpq
        // call finds out which it was.
        if (rc > 0)
            return true;
        // A signal that interrupts poll only repeats the loop, which checks the abort flag and the
        // deadline again.
        if (rc < 0 && errno != EINTR)
            return fail(QStringLiteral("spojení se serverem selhalo (%1)")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))),
                        error);
    }
}

bool ArchiveConnection::open(const QString& conninfo, int timeoutMs, QString* error) {
    close();
    const double deadline = Now() + timeoutMs / 1000.0;
    // libpq's connect_timeout is in whole seconds, so the millisecond time-out is rounded up, with
    // 2 as the least: 10000 ms gives 10, and both 1500 ms and 500 ms give 2. The deadline above
    // still ends the wait at the exact time.
    const QByteArray seconds = QByteArray::number(std::max(2, (timeoutMs + 999) / 1000));
    const QByteArray userTimeout = QByteArray::number(timeoutMs);
    const QByteArray idle = QByteArray::number(KeepAliveIdleSeconds);
    const QByteArray interval = QByteArray::number(KeepAliveIntervalSeconds);
    const QByteArray count = QByteArray::number(KeepAliveCount);
    const QByteArray info = conninfo.toUtf8();
    // Ours first: what the connection string says overrides them.
    const char* keywords[] = {"keepalives",       "keepalives_idle",  "keepalives_interval",
                              "keepalives_count", "tcp_user_timeout", "connect_timeout",
                              "application_name", "dbname",           nullptr};
    const char* values[] = {"1",
                            idle.constData(),
                            interval.constData(),
                            count.constData(),
                            userTimeout.constData(),
                            seconds.constData(),
                            "tavorin",
                            info.constData(),
                            nullptr};
    // With expand_dbname set to 1, the dbname value, which holds the whole connection string, is
    // expanded into its own keywords, and later keywords override earlier ones.
    conn_ = PQconnectStartParams(keywords, values, 1);
    if (!conn_)
        return fail(QStringLiteral("nedostatek paměti"), error);
    if (PQstatus(conn_) == CONNECTION_BAD)
        return fail(Text(PQerrorMessage(conn_)), error);
    // libpq's connect sequence begins as if polling had asked to write. The loop then waits in
    // whichever direction each PQconnectPoll asks for, until it reports success or failure.
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK) {
        if (status == PGRES_POLLING_FAILED)
            return fail(Text(PQerrorMessage(conn_)), error);
        if (!waitFor(status == PGRES_POLLING_READING ? Wait::Read : Wait::Write, deadline, error))
            return false;
        status = PQconnectPoll(conn_);
    }
    // The server's notices (a policy created anew by init) are no news to anyone here.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    // Non-blocking mode keeps sends from blocking in libpq; flush then pushes the queued bytes out
    // under the deadline.
    if (PQsetnonblocking(conn_, 1) != 0)
        return fail(Text(PQerrorMessage(conn_)), error);
    return true;
}

bool ArchiveConnection::flush(double deadline, QString* error) {
    for (;;) {
        // PQflush returns 0 when everything is sent, 1 while data is still queued and -1 on
        // failure.
        const int rc = PQflush(conn_);
        if (rc == 0)
            return true;
        if (rc < 0)
            return fail(Text(PQerrorMessage(conn_)), error);
        // While the server's replies fill its side, read them in, or both ends wait for ever.
        if (abort_ && abort_->load())
            return fail(QStringLiteral("přerušeno"), error);
        const double remaining = deadline - Now();
        if (remaining <= 0)
            return fail(QStringLiteral("server neodpověděl včas"), error);
        pollfd fd{};
        fd.fd = PQsocket(conn_);
        fd.events = POLLIN | POLLOUT;
        const int ms = std::min<int>(SliceMs, int(std::ceil(remaining * 1000)));
        // Input is read only when the socket has some; when the socket is only writable, the loop
        // simply tries PQflush again.
        if (::poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN) && !PQconsumeInput(conn_))
            return fail(Text(PQerrorMessage(conn_)), error);
    }
}

bool ArchiveConnection::send(const Statement& statement, QString* error) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Value& value : statement.values) {
        // A NULL parameter is a null pointer. The lengths matter only for binary values; text
        // values are read up to their terminating zero.
        values.push_back(value.null ? nullptr : value.bytes.constData());
        lengths.push_back(int(value.bytes.size()));
        formats.push_back(value.binary ? 1 : 0);
    }
    const int n = int(values.size());
    // An empty name sends the SQL with its parameters and lets the server infer their types; a
    // name runs a statement prepared earlier on this connection. The final 0 asks for results as
    // text.
    const int sent = statement.name.isEmpty()
                         ? PQsendQueryParams(conn_, statement.sql.constData(), n, nullptr,
                                             values.data(), lengths.data(), formats.data(), 0)
                         : PQsendQueryPrepared(conn_, statement.name.constData(), n, values.data(),
                                               lengths.data(), formats.data(), 0);
    // A send that libpq refuses closes the connection through fail.
    return sent == 1 || fail(Text(PQerrorMessage(conn_)), error);
}

std::optional<ArchiveConnection::Rows> ArchiveConnection::exec(const Statement& statement,
                                                               int timeoutMs, QString* error) {
    // Cleared first, so lastState reports only this call's failure.
    lastState_.clear();
    if (!isOpen()) {
        fail(QStringLiteral("spojení se serverem není navázáno"), error);
        return std::nullopt;
    }
    const double deadline = Now() + timeoutMs / 1000.0;
    if (!send(statement, error) || !flush(deadline, error))
        return std::nullopt;
    Rows rows;
    QString failure;
    for (;;) {
        // PQgetResult is called only once libpq holds a complete result, so it never blocks; a
        // null result means all results of the command have been read.
        while (PQisBusy(conn_)) {
            if (!waitFor(Wait::Read, deadline, error))
                return std::nullopt;
            if (!PQconsumeInput(conn_)) {
                fail(Text(PQerrorMessage(conn_)), error);
                return std::nullopt;
            }
        }
        PGresult* result = PQgetResult(conn_);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK) {
            // Each PGRES_TUPLES_OK result replaces the rows before it, so a text with several
            // queries returns the rows of the last one that had any. A command with no rows
            // returns an empty but present Rows.
            rows.clear();
            for (int r = 0; r < PQntuples(result); ++r) {
                std::vector<std::optional<QByteArray>> row;
                for (int c = 0; c < PQnfields(result); ++c) {
                    if (PQgetisnull(result, r, c))
                        row.emplace_back();
                    else
                        row.emplace_back(
                            QByteArray(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
                }
                rows.push_back(std::move(row));
            }
        } else if (status != PGRES_COMMAND_OK && failure.isEmpty()) {
            failure = Text(PQresultErrorMessage(result));
            lastState_ = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            if (failure.isEmpty())
                failure = QStringLiteral("příkaz selhal");
        }
        PQclear(result);
    }
    // A connection lost during the reply is closed. A statement failure on a live connection
    // leaves it open for the next command.
    if (PQstatus(conn_) != CONNECTION_OK) {
        fail(failure.isEmpty() ? Text(PQerrorMessage(conn_)) : failure, error);
        return std::nullopt;
    }
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    return rows;
}

bool ArchiveConnection::prepare(const QByteArray& name, const QByteArray& sql, int timeoutMs,
                                QString* error) {
    lastState_.clear();
    if (!isOpen())
        return fail(QStringLiteral("spojení se serverem není navázáno"), error);
    const double deadline = Now() + timeoutMs / 1000.0;
    if (PQsendPrepare(conn_, name.constData(), sql.constData(), 0, nullptr) != 1)
        return fail(Text(PQerrorMessage(conn_)), error);
    if (!flush(deadline, error))
        return false;
    QString failure;
    for (;;) {
        while (PQisBusy(conn_)) {
            if (!waitFor(Wait::Read, deadline, error))
                return false;
            if (!PQconsumeInput(conn_))
                return fail(Text(PQerrorMessage(conn_)), error);
        }
        PGresult* result = PQgetResult(conn_);
        if (!result)
            break;
        // Unlike exec, prepare keeps no SQLSTATE, and a failed preparation leaves the connection
        // open.
        if (PQresultStatus(result) != PGRES_COMMAND_OK && failure.isEmpty())
            failure = Text(PQresultErrorMessage(result));
        PQclear(result);
    }
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

bool ArchiveConnection::pipeline(const std::vector<Statement>& statements, int timeoutMs,
                                 QString* error) {
    lastState_.clear();
    if (!isOpen())
        return fail(QStringLiteral("spojení se serverem není navázáno"), error);
    const double deadline = Now() + timeoutMs / 1000.0;
    // Every early return below goes through fail, directly or by way of send, waitFor and flush,
    // so the connection is closed and never stays in pipeline mode.
    if (PQenterPipelineMode(conn_) != 1)
        return fail(Text(PQerrorMessage(conn_)), error);
    for (const Statement& statement : statements) {
        if (!send(statement, error))
            return false;
    }
    // The sync point marks the end of the batch; the server answers it with PGRES_PIPELINE_SYNC
    // once every statement before it has been answered or skipped.
    if (PQpipelineSync(conn_) != 1)
        return fail(Text(PQerrorMessage(conn_)), error);
    if (!flush(deadline, error))
        return false;
    QString failure;
    for (;;) {
        while (PQisBusy(conn_)) {
            if (!waitFor(Wait::Read, deadline, error))
                return false;
            if (!PQconsumeInput(conn_))
                return fail(Text(PQerrorMessage(conn_)), error);
        }
        // Checked on every turn, because a lost connection would otherwise yield null results
        // without end.
        if (PQstatus(conn_) != CONNECTION_OK)
            return fail(Text(PQerrorMessage(conn_)), error);
        PGresult* result = PQgetResult(conn_);
        if (!result) {
            // The end of one statement's results; a reply that never completes still ends at
            // the deadline.
            if (Now() > deadline)
                return fail(QStringLiteral("server neodpověděl včas"), error);
            continue;
        }
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            break;
        }
        // After a failure the server skips the statements that follow; their aborted results are
        // neither kept nor taken as the failure.
        if (status == PGRES_FATAL_ERROR && failure.isEmpty()) {
            failure = Text(PQresultErrorMessage(result));
            lastState_ = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        }
        PQclear(result);
    }
    // Pipeline mode can be left only after every result up to the sync has been read, which the
    // loop above has done.
    if (PQexitPipelineMode(conn_) != 1)
        return fail(Text(PQerrorMessage(conn_)), error);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}
