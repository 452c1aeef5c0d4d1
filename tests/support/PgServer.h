#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL server of the test program's own, from the Debian package's binaries: initdb in a
// temporary folder, a Unix socket in that folder and a loopback port with TLS (a CA and a server
// certificate for "localhost" made by openssl). PostgreSQL refuses to run as root, so as root it
// runs as the package's user postgres (runuser). It is stopped when the object goes, and a
// watchdog stops it should the test program end without that (a crash, a kill).
class PgServer {
public:
    // The folder of initdb and pg_ctl; empty when the server is not installed.
    static QString BinDir();
    // One server for the whole test program, started at the first call; nothing when it could not
    // start (the reason in *error).
    static PgServer* Shared(QString* error);

    PgServer() = default;
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Lines added to the server's postgresql.conf by start() (a benchmark's memory).
    QByteArray extraConfig;
    // A new server: initdb, then launch.
    bool start(QString* error);
    // Starts the server made by start() again after stop() or kill().
    bool launch(QString* error);
    bool stop(QString* error = nullptr);
    // SIGKILL to the server and every process of it, as a crash of the machine's server would.
    void kill();
    // SIGSTOP / SIGCONT to every process of the server: it keeps its connections and answers
    // nothing.
    void freeze(bool frozen);
    bool running() const;

    QString folder() const { return dir_.path(); }
    int port() const { return port_; }
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.crt")); }
    // The superuser over the Unix socket.
    QString adminConninfo(const QString& database) const;
    // A role over the Unix socket (trusted), or over TCP to localhost (password from passfile).
    QString socketConninfo(const QString& database, const QString& user) const;
    QString tcpConninfo(const QString& database, const QString& user) const;

    // A new database with the archive's schema; the name is unique in this server.
    QString createArchive(QString* error);
    // A station's login role (member of tavorin_pracoviste) with a password.
    bool createStationRole(const QString& role, const QString& password, QString* error);
    // A benchmark's archive: the server started, a new archive and a station role in it; the
    // archive's database, or empty with *error.
    QString startWithArchive(const QString& stationRole, QString* error);
    bool execAdmin(const QString& database, const QString& sql, QString* error);
    // psql with each command as its own -c, stopping at the first error; its output in *output
    // (or what went wrong).
    static bool Psql(const QString& conninfo, const QStringList& commands, QString* output,
                     int timeoutMs = 3600000);

private:
    bool run(const QStringList& command, QString* error, int timeoutMs = 60000) const;
    QList<int> processes() const;
    void signalAll(int signal) const;

    QTemporaryDir dir_{QStringLiteral("/tmp/tavorin-pg-XXXXXX")};
    int port_ = 0;
    bool started_ = false;
    int databases_ = 0;
};
