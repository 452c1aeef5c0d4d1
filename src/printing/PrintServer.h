#pragma once

#include <QByteArray>
#include <QString>

// The system's print server (CUPS), spoken to directly: the default printer, a job's submission
// and its state. Every call opens a connection of its own, waits at most the given time for the
// server and may run on any thread; none of them touches a widget. (Qt's printer support asks
// the server on the screen's thread and without a time-out: a server that does not answer froze
// the whole screen.)
namespace PrintServer {

enum class Outcome {
    Ok,
    NoServer,     // nothing listens where the print server should be (CUPS does not run)
    NotAnswering, // the server took the connection but gave no answer in time
    NoPrinter,    // the server answers, but no printer is set up as the default
    Refused,      // the printer does not accept jobs
    Failed,       // another error reported by the server
};

struct Answer {
    Outcome outcome = Outcome::Ok;
    QString detail; // the server's own words, for the record; not shown to the worker
};

struct Printer : Answer {
    QString name;
};
// The printer the system prints on by default (the user's choice in lpoptions, else the
// server's default).
Printer DefaultPrinter(double timeoutSeconds);

struct Submitted : Answer {
    int jobId = 0;
};
// A PDF document as one job on the printer.
Submitted Submit(const QString& printer, const QString& jobName, const QByteArray& pdf,
                 double timeoutSeconds);

enum class JobState { Pending, Held, Processing, Stopped, Canceled, Aborted, Completed };

struct Job : Answer {
    JobState state = JobState::Pending;
    QString reasons; // job-state-reasons, comma-separated keywords
    bool printerStopped = false;
};
Job Status(const QString& printer, int jobId, double timeoutSeconds);

} // namespace PrintServer
