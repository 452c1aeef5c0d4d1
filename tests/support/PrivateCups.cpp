/*
 * Runs a private cupsd for one test. The constructor names the queue after the process id and
 * saves CUPS_SERVER and CUPS_SERVERROOT, and start() writes the configuration into the temporary
 * folder. start() then points those two variables at it, launches cupsd in a mount namespace of
 * its own and adds a default cups-pdf queue. run() reaches this server only through those
 * variables, so it is meant for use after start(). freeze() and thaw() share frozen_, and the
 * destructor stops the server and restores the saved variables.
 */
#include "PrivateCups.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True only when the file opened and every byte of the text's UTF-8 form was written.
bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

// The queue's name carries the process id, e.g. pid 4242 gives Tavorin_4242, so the queue and its
// cups-pdf settings file are named per test program.
PrivateCups::PrivateCups()
    : queue_(QStringLiteral("Tavorin_%1").arg(QCoreApplication::applicationPid())) {
    // qgetenv gives a null array for an unset variable, which lets the destructor unset it again
    // rather than set it empty.
    previousServer_ = qgetenv("CUPS_SERVER");
    previousRoot_ = qgetenv("CUPS_SERVERROOT");
}

// The server is stopped before the variables are put back.
PrivateCups::~PrivateCups() {
    stop();
    if (previousServer_.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", previousServer_);
    if (previousRoot_.isNull())
        qunsetenv("CUPS_SERVERROOT");
    else
        qputenv("CUPS_SERVERROOT", previousRoot_);
}

QString PrivateCups::jobDocument(int jobId) const {
    // Job ids are padded to five digits, e.g. job 7 gives spool/d00007-001; PreserveJobFiles in
    // cupsd.conf keeps the file after the job.
    return folder_.filePath(QStringLiteral("spool/d%1-001").arg(jobId, 5, 10, QChar(u'0')));
}

QString PrivateCups::outputFolder() const {
    return folder_.filePath(QStringLiteral("out"));
}

bool PrivateCups::start(QString* whyNot) {
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty() || !QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf"))) {
        *whyNot = QStringLiteral("cupsd or cups-pdf is not installed (scripts/deps.sh)");
        return false;
    }
    if (::geteuid() != 0) {
        *whyNot = QStringLiteral("cups-pdf prints only for a server run as root");
        return false;
    }
    // The filters run as the user lp: the folders must be open to it.
    ::chmod(QFile::encodeName(folder_.path()).constData(), 0755);
    for (const char* name : {"etc", "etc-cups", "spool", "cache", "run", "log", "out", "tmp"}) {
        QDir(folder_.path()).mkdir(QString::fromLatin1(name));
        ::chmod(QFile::encodeName(path(QString::fromLatin1(name))).constData(), 0755);
    }
    ::chmod(QFile::encodeName(path(QStringLiteral("tmp"))).constData(), 01777);
    // The same socket path is cupsd's Listen address and the clients' CUPS_SERVER.
    const QString socket = path(QStringLiteral("run/cups.sock"));
    // %6 appears three times and each is replaced by the log folder; the cups-pdf file goes to
    // etc-cups, which is mounted over /etc/cups.
    const bool written =
        WriteText(path(QStringLiteral("etc/cups-files.conf")),
                  QStringLiteral("ServerRoot %1\nRequestRoot %2\nCacheDir %3\nStateDir %4\n"
                                 "TempDir %5\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                 "AccessLog %6/access_log\nErrorLog %6/error_log\n"
                                 "PageLog %6/page_log\n")
                      .arg(path(QStringLiteral("etc")), path(QStringLiteral("spool")),
                           path(QStringLiteral("cache")), path(QStringLiteral("run")),
                           path(QStringLiteral("tmp")), path(QStringLiteral("log")))) &&
        WriteText(path(QStringLiteral("etc/cupsd.conf")),
                  QStringLiteral("Listen %1\nLogLevel info\nBrowsing No\nDefaultAuthType None\n"
                                 "PreserveJobFiles Yes\n"
                                 "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                 "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n"
                                 "</Policy>\n")
                      .arg(socket)) &&
        WriteText(
            path(QStringLiteral("etc-cups/cups-pdf-%1.conf").arg(queue_)),
            QStringLiteral("Out %1\nAnonDirName %1\nSpool %2\nLog %3\n")
                .arg(outputFolder(), path(QStringLiteral("spool")), path(QStringLiteral("log"))));
    if (!written) {
        *whyNot = QStringLiteral("the server's configuration cannot be written");
        return false;
    }

    // Set before any tool runs, so lpstat and lpadmin in run() talk to this server.
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(path(QStringLiteral("etc"))));
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // In the sh script $0 is "sh", $1 the etc-cups folder, $2 cupsd and $3 the etc folder; exec
    // makes cupsd itself the process freeze() and thaw() signal, and -f keeps it in the
    // foreground.
    server_.start(QStringLiteral("unshare"),
                  {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount --bind \"$1\" /etc/cups && exec \"$2\" -f -c "
                                  "\"$3/cupsd.conf\" -s \"$3/cups-files.conf\""),
                   QStringLiteral("sh"), path(QStringLiteral("etc-cups")), cupsd,
                   path(QStringLiteral("etc"))});
    if (!server_.waitForStarted(10000)) {
        *whyNot = QStringLiteral("cupsd cannot be started: ") + server_.errorString();
        return false;
    }
    // Waits up to 100 × 100 ms = 10 s for the socket to appear, giving up early once the process
    // has ended.
    for (int i = 0; i < 100 && !QFile::exists(socket); ++i) {
        if (server_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    QString out;
    // The server's merged output goes into the reason, so a failed start shows cupsd's own
    // messages.
    if (!QFile::exists(socket) || !run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out) ||
        !out.contains(QStringLiteral("is running"))) {
        *whyNot = QStringLiteral("cupsd did not start: ") +
                  QString::fromLocal8Bit(server_.readAll()) + out;
        return false;
    }
    // -E enables the queue and lets it accept jobs; the second call makes it the default printer.
    if (!run(QStringLiteral("lpadmin"),
             {QStringLiteral("-p"), queue_, QStringLiteral("-E"), QStringLiteral("-v"),
              QStringLiteral("cups-pdf:/") + queue_, QStringLiteral("-P"),
              QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")},
             &out) ||
        !run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), queue_}, &out)) {
        *whyNot = QStringLiteral("the cups-pdf queue cannot be set up: ") + out;
        return false;
    }
    return true;
}

bool PrivateCups::run(const QString& tool, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    // False when the tool does not start within 10 s or finish within 30 s; whatever it printed is
    // still returned.
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(30000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void PrivateCups::freeze() {
    // Only a running server is stopped, so frozen_ is true only after a delivered SIGSTOP.
    if (server_.state() == QProcess::Running && ::kill(pid_t(server_.processId()), SIGSTOP) == 0)
        frozen_ = true;
}

void PrivateCups::thaw() {
    if (frozen_ && ::kill(pid_t(server_.processId()), SIGCONT) == 0)
        frozen_ = false;
}

void PrivateCups::stop() {
    if (server_.state() == QProcess::NotRunning)
        return;
    // A stopped process would not act on the terminate signal, so the server is thawed first.
    thaw();
    server_.terminate();
    // After 10 s without an exit it is killed and given 5 s more.
    if (!server_.waitForFinished(10000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}
