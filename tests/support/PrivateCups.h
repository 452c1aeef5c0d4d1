#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A print server of the test's own: cupsd in a temporary folder, on a socket of its own, with a
// cups-pdf queue as the default printer that writes each job as a PDF into outputFolder(). While
// it lives, CUPS_SERVER (and the client's configuration folder) point the program's print calls
// and the cups tools at it. cups-pdf reads its settings from /etc/cups: the server runs in a mount
// namespace of its own where a folder of the test's is mounted there. It needs root (cups-pdf
// refuses to run otherwise), as CI has; start() says why when it cannot start.
class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups(); // stops the server, also a stopped one

    bool start(QString* whyNot);

    QString queue() const { return queue_; }
    QString outputFolder() const;
    // The document of a job as the server received it (kept after the job).
    QString jobDocument(int jobId) const;
    // A cups tool (lpadmin, cupsreject, cupsdisable, lpstat ...) run against this server.
    bool run(const QString& tool, const QStringList& arguments, QString* output = nullptr);

    // SIGSTOP / SIGCONT to the server: it keeps its socket but answers nothing.
    void freeze();
    void thaw();
    void stop();

private:
    QString path(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
    QString queue_;
    QProcess server_;
    QByteArray previousServer_;
    QByteArray previousRoot_;
    bool frozen_ = false;
};
