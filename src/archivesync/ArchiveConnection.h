#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

struct pg_conn;

// One connection to the archive's PostgreSQL server through libpq, in its asynchronous form:
// every wait (connecting, sending, each reply) is a poll() on the socket with a deadline, so a
// server that is down, answers slowly or never answers, or a line that silently drops packets
// costs at most the time-out; TCP keep-alives find a dead idle connection. A connection belongs
// to the thread that uses it. An abort flag, set from another thread, ends any wait within a
// tenth of a second.
class ArchiveConnection {
public:
    // A statement's parameter: text, binary (bytea) or NULL.
    struct Value {
        QByteArray bytes;
        bool null = false;
        bool binary = false;
        static Value Null() { return {{}, true, false}; }
        static Value Text(const QByteArray& text) { return {text, false, false}; }
        static Value Binary(const QByteArray& bytes) { return {bytes, false, true}; }
    };
    struct Statement {
        QByteArray name; // a statement prepared on this connection ...
        QByteArray sql;  // ... or the text
        std::vector<Value> values;
    };
    // A result's rows, each value as text; nothing for NULL.
    using Rows = std::vector<std::vector<std::optional<QByteArray>>>;

    explicit ArchiveConnection(const std::atomic<bool>* abort = nullptr);
    ~ArchiveConnection();
    ArchiveConnection(const ArchiveConnection&) = delete;
    ArchiveConnection& operator=(const ArchiveConnection&) = delete;

    // The connection string as the administrator wrote it; keep-alives and the server's own
    // time-outs are added where it does not set them.
    bool open(const QString& conninfo, int timeoutMs, QString* error);
    void close();
    bool isOpen() const;
    // Inside a transaction block (BEGIN without its end yet).
    bool inTransaction() const;

    std::optional<Rows> exec(const Statement& statement, int timeoutMs, QString* error);
    std::optional<Rows> exec(const QByteArray& sql, int timeoutMs, QString* error) {
        return exec(Statement{{}, sql, {}}, timeoutMs, error);
    }
    bool prepare(const QByteArray& name, const QByteArray& sql, int timeoutMs, QString* error);
    // Sends every statement before reading any reply (one round trip for all of them) and stops
    // at the first that fails; the server skips the rest.
    bool pipeline(const std::vector<Statement>& statements, int timeoutMs, QString* error);

    // The SQLSTATE of the last failed statement ("23505": a unique key taken).
    QByteArray lastState() const { return lastState_; }
    // The server's process of this connection (pg_backend_pid), for tests.
    int backendPid() const;

    // How long a connection may be silent before a keep-alive probe, and between probes.
    static constexpr int KeepAliveIdleSeconds = 10;
    static constexpr int KeepAliveIntervalSeconds = 5;
    static constexpr int KeepAliveCount = 3;

private:
    enum class Wait { Read, Write };
    bool waitFor(Wait what, double deadline, QString* error);
    bool flush(double deadline, QString* error);
    bool send(const Statement& statement, QString* error);
    bool fail(const QString& text, QString* error);

    pg_conn* conn_ = nullptr;
    const std::atomic<bool>* abort_;
    QByteArray lastState_;
};
