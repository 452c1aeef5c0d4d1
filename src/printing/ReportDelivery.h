#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

struct Services;

// Where a finished report goes: the system's default printer, followed on the print server until
// the printer has taken it, or a PDF file in a folder of the program folder when it cannot be
// printed. The worker is told which, in Czech: printed; waiting in the printer's queue (a copy is
// saved too); or not printed, with the reason (no printer set up, the print server not running or
// not answering, the printer refusing jobs, the job aborted) and the file the report was saved
// in. The print server is asked off the screen's thread with a time-out, so the screen stays
// alive whatever the server does, and a report is never lost without a word.
class ReportDelivery {
public:
    struct Options {
        QString folder;         // where reports are saved (TISK of the program folder)
        QString filePrefix;     // of the saved file's name: "<prefix>_yyyy-MM-dd_HH-mm-ss.pdf"
        QString jobName;        // the print job's name on the print server
        QString promptTitle;    // of the prompts that tell the worker
        bool usePrinter = true; // false: saved as when no printer is set up
        double lookupSeconds = 10;
        double submitSeconds = 30;
        double followSeconds = 30; // how long a job is followed before it counts as queued
    };

    ReportDelivery(Services& services, Options options);

    void Deliver(const std::vector<QByteArray>& documents);

    // The files saved so far.
    const QStringList& savedFiles() const { return savedFiles_; }

private:
    void DeliverOne(const QByteArray& document);
    // Saves the document and tells the worker: the reason it was not printed, or (queued) why a
    // copy was kept; a failed save is told with its own reason.
    void SaveAndTell(const QByteArray& document, const QString& reason, bool queued);
    void Tell(const QString& text);

    Services& services_;
    Options options_;
    QDateTime when_; // of printing, which names a saved file
    QStringList savedFiles_;
};
