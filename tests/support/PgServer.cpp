/*
 * Runs a private PostgreSQL server for tests in a temporary folder. Start finds the binaries,
 * makes a CA and a server certificate with openssl, runs initdb, and writes an access file and
 * settings with a free loopback port and TLS. It then launches the server with pg_ctl and detaches
 * a watchdog shell that stops the server once this process is gone. Shared builds one server per
 * process on first use and remembers a failure. Every command goes through run, which switches to
 * the postgres user when running as root. processes() finds the postmaster and its children and
 * feeds running, signalAll, freeze and kill.
 */
#include "PgServer.h"

#include "archivesync/ArchiveConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool AsRoot() {
    // The PostgreSQL tools refuse to run as root, so root needs runuser and a folder owned by
    // postgres.
    return ::geteuid() == 0;
}

// A loopback port free at this moment.
int FreePort() {
    // Binding port 0 lets the kernel pick a free port, which getsockname reports. Returns 0 if
    // bind or getsockname fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Fails if the file cannot be opened or fewer bytes are written than given.
bool Append(const QString& path, const QByteArray& text, bool truncate = false) {
    QFile file(path);
    if (!file.open(truncate ? QIODevice::WriteOnly | QIODevice::Truncate
                            : QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(text) == text.size();
}

} // namespace

// Sorts the installed versions newest first numerically, then puts "15" in front, adding it even
// when absent. Returns the first folder holding both initdb and pg_ctl, or an empty string when
// none does.
QString PgServer::BinDir() {
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    versions.removeAll(QStringLiteral("15"));
    versions.prepend(QStringLiteral("15"));
    for (const QString& version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) &&
            QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return {};
}

// The statics live for the whole process. Once start has failed, the failure text stays set, so
// later calls do not retry and report the same error.
PgServer* PgServer::Shared(QString* error) {
    static std::unique_ptr<PgServer> server;
    static QString failure;
    if (!server && failure.isEmpty()) {
        auto candidate = std::make_unique<PgServer>();
        if (candidate->start(&failure))
            server = std::move(candidate);
    }
    if (!server && error)
        *error = failure;
    return server.get();
}

PgServer::~PgServer() {
    if (started_) {
        // A server stopped with SIGSTOP could not answer pg_ctl stop, so it is resumed first.
        freeze(false);
        stop();
    }
}

// The first element is the program. Merged channels put stderr into the error text. The working
// directory is the temporary folder, so relative file names in the commands land there.
bool PgServer::run(const QStringList& command, QString* error, int timeoutMs) const {
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    if (AsRoot()) {
        arguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                QStringLiteral("--"), program} +
                    arguments;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir_.path());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        if (error)
            *error = command.join(u' ') + QStringLiteral(": did not finish");
        return false;
    }
    // A crash counts as a failure as well as a nonzero exit code.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = command.join(u' ') + QStringLiteral(": ") +
                     QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

bool PgServer::start(QString* error) {
    const QString bin = BinDir();
    if (bin.isEmpty()) {
        *error = QStringLiteral("the PostgreSQL server (initdb, pg_ctl) is not installed");
        return false;
    }
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Mode 755 lets the postgres user, when it is switched to, reach the files inside.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    if (AsRoot()) {
        const passwd* user = ::getpwnam("postgres");
        if (!user ||
            ::chown(QFile::encodeName(dir_.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            *error = QStringLiteral("no user postgres to run the server as");
            return false;
        }
    }
    port_ = FreePort();
    const QString data = dir_.filePath(QStringLiteral("data"));
    const QString folder = dir_.path();
    // A CA and a certificate for localhost, as a hospital's CA would issue.
    const QString ext = dir_.filePath(QStringLiteral("san.ext"));
    if (!run({QStringLiteral("sh"), QStringLiteral("-c"),
              QStringLiteral("printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > %1 && "
                             "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                             "-nodes -keyout ca.key -out ca.crt -days 2 -subj '/CN=Tavorin test "
                             "CA' 2>/dev/null && openssl req -newkey ec -pkeyopt "
                             "ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out "
                             "server.csr -subj /CN=localhost 2>/dev/null && openssl x509 -req "
                             "-in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out "
                             "server.crt -days 2 -extfile %1 2>/dev/null && chmod 600 server.key")
                  .arg(ext)},
             error))
        return false;
    if (!run({bin + QStringLiteral("/initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
              QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync"),
              QStringLiteral("--locale=C")},
             error))
        return false;
    // Socket connections are trusted, and so is the postgres user over IPv4 loopback. Every other
    // user over TCP must give a SCRAM password, such as the "x" that startWithArchive sets.
    const QByteArray hba = "local all all trust\n"
                           "host all postgres 127.0.0.1/32 trust\n"
                           "host all all 127.0.0.1/32 scram-sha-256\n"
                           "host all all ::1/128 scram-sha-256\n";
    // Appended after initdb's defaults: in postgresql.conf the last setting of a name wins, so
    // these override the defaults and extraConfig can override these. The socket folder is the
    // temporary folder, which socketConninfo uses as its host.
    const QByteArray conf =
        QStringLiteral("\nlisten_addresses = '127.0.0.1'\nport = %1\n"
                       "unix_socket_directories = '%2'\nfsync = off\nfull_page_writes = off\n"
                       "max_connections = 40\nshared_buffers = 16MB\nssl = on\n"
                       "ssl_cert_file = '%2/server.crt'\nssl_key_file = '%2/server.key'\n"
                       "log_min_messages = warning\n")
            .arg(port_)
            .arg(folder)
            .toUtf8() +
        extraConfig;
    if (!Append(data + QStringLiteral("/pg_hba.conf"), hba, true) ||
        !Append(data + QStringLiteral("/postgresql.conf"), conf)) {
        *error = QStringLiteral("cannot write the server's configuration");
        return false;
    }
    started_ = true;
    if (!launch(error)) {
        started_ = false;
        return false;
    }
    // Should this program end without stopping the server (a crash, a kill), the watchdog does.
    QString stop =
        bin + QStringLiteral("/pg_ctl -D ") + data + QStringLiteral(" -m immediate stop");
    if (AsRoot())
        stop = QStringLiteral("runuser -u postgres -- ") + stop;
    QProcess watchdog;
    watchdog.setProgram(QStringLiteral("sh"));
    watchdog.setArguments(
        {QStringLiteral("-c"), QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                              "[ -f %2/postmaster.pid ] && %3")
                                   .arg(::getpid())
                                   .arg(data, stop)});
    watchdog.setStandardOutputFile(QProcess::nullDevice());
    watchdog.setStandardErrorFile(QProcess::nullDevice());
    watchdog.startDetached();
    return true;
}

bool PgServer::launch(QString* error) {
    // -w waits up to 60 s for the server to accept connections.
    if (run({BinDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
             dir_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
             dir_.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-t"),
             QStringLiteral("60"), QStringLiteral("start")},
            error))
        return true;
    QFile log(dir_.filePath(QStringLiteral("log")));
    // On failure the last 2000 bytes of the server log are added to the error.
    if (error && log.open(QIODevice::ReadOnly))
        *error += QStringLiteral("\n") + QString::fromUtf8(log.readAll().right(2000));
    return false;
}

bool PgServer::stop(QString* error) {
    // With no server process left, there is nothing to stop and that counts as success.
    if (!running())
        return true;
    return run({BinDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
                QStringLiteral("-w"), QStringLiteral("stop")},
               error);
}

QList<int> PgServer::processes() const {
    // The first line of postmaster.pid is the postmaster's pid; kill with signal 0 only tests that
    // it exists.
    QFile pidFile(dir_.filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    const int postmaster = pidFile.readLine().trimmed().toInt();
    if (postmaster <= 0 || ::kill(postmaster, 0) != 0)
        return {};
    QList<int> pids{postmaster};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name in parentheses may contain spaces, so the fields are taken after the
        // last ')'. For "1234 (postgres) S 1200 ..." the fields are "S", "1200", and fields[1] is
        // the parent pid.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Only direct children of the postmaster are collected.
        if (fields.size() > 1 && fields[1].toInt() == postmaster)
            pids << pid;
    }
    return pids;
}

void PgServer::signalAll(int signal) const {
    for (int pid : processes())
        ::kill(pid, signal);
}

bool PgServer::running() const {
    return !processes().isEmpty();
}

// Kills every process at once, then waits up to 500 × 10 ms = 5 s for their /proc entries to
// vanish before removing the lock file.
void PgServer::kill() {
    const QList<int> pids = processes();
    for (int pid : pids)
        ::kill(pid, SIGKILL);
    // Gone when /proc no longer shows them, once init has reaped them: until then the new
    // server would take the dead one's lock file for a running server's.
    for (int tries = 0; tries < 500; ++tries) {
        bool alive = false;
        for (int pid : pids)
            alive = alive || QFile::exists(QStringLiteral("/proc/%1").arg(pid));
        if (!alive)
            break;
        QThread::msleep(10);
    }
    QFile::remove(dir_.filePath(QStringLiteral("data/postmaster.pid")));
}

void PgServer::freeze(bool frozen) {
    // Stopping and resuming all server processes makes the server hang and recover on demand.
    signalAll(frozen ? SIGSTOP : SIGCONT);
}

QString PgServer::adminConninfo(const QString& database) const {
    return socketConninfo(database, QStringLiteral("postgres"));
}

// A host that is a folder path makes libpq connect through the Unix socket in that folder.
QString PgServer::socketConninfo(const QString& database, const QString& user) const {
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(dir_.path())
        .arg(port_)
        .arg(database, user);
}

// The name localhost matches the DNS entry in the server certificate.
QString PgServer::tcpConninfo(const QString& database, const QString& user) const {
    return QStringLiteral("host=localhost port=%1 dbname=%2 user=%3")
        .arg(port_)
        .arg(database, user);
}

bool PgServer::execAdmin(const QString& database, const QString& sql, QString* error) {
    ArchiveConnection connection;
    // Succeeds only when both the connection and the statement succeed, with 20 s to connect and
    // 60 s to run.
    return connection.open(adminConninfo(database), 20000, error) &&
           connection.exec(sql.toUtf8(), 60000, error).has_value();
}

bool PgServer::Psql(const QString& conninfo, const QStringList& commands, QString* output,
                    int timeoutMs) {
    // ON_ERROR_STOP=1 makes psql exit nonzero at the first failing command. Each -c command runs
    // in the given order.
    QStringList arguments{conninfo, QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                          QStringLiteral("-q")};
    for (const QString& command : commands)
        arguments << QStringLiteral("-c") << command;
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    psql.start(QStringLiteral("psql"), arguments);
    const bool ok = psql.waitForFinished(timeoutMs) && psql.exitStatus() == QProcess::NormalExit &&
                    psql.exitCode() == 0;
    // The output is kept even when psql failed or timed out, so it can explain the failure.
    if (output)
        *output = QString::fromUtf8(psql.readAll());
    return ok;
}

// Returns the new database's name, or an empty string with the error filled in.
QString PgServer::startWithArchive(const QString& stationRole, QString* error) {
    if (!start(error))
        return {};
    const QString database = createArchive(error);
    if (database.isEmpty() || !createStationRole(stationRole, QStringLiteral("x"), error))
        return {};
    return database;
}

QString PgServer::createArchive(QString* error) {
    // The counter gives each call a fresh database on the same server: archiv1, archiv2 and so on.
    const QString name = QStringLiteral("archiv%1").arg(++databases_);
    if (!execAdmin(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + name, error))
        return {};
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(TAVORIN_PROGRAM_DIR "/tavorin-archive"),
               {QStringLiteral("init"), adminConninfo(name)});
    // Times out after 60 s; a timeout or a nonzero exit returns no name.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("tavorin-archive init: ") + QString::fromUtf8(tool.readAll());
        return {};
    }
    return name;
}

bool PgServer::createStationRole(const QString& role, const QString& password, QString* error) {
    // The role gets login, the given password and membership in the group role named in the
    // statement.
    return execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE tavorin_pracoviste")
                         .arg(role, password),
                     error);
}
