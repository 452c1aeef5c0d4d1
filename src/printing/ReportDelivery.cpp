/*
 * Sends each finished PDF to the default printer through PrintServer, or saves it with PdfFile,
 * and tells the worker what happened. Deliver stamps one time for the whole report and passes each
 * document to DeliverOne. DeliverOne goes through three stages: find the printer, submit the job,
 * then follow it. Each stage runs with RunOffThread under a limit of the call's own time-out plus
 * Margin, while StatusWhile keeps a message on the status line. A failed stage, or a job that ends
 * unprinted or stays queued, goes to SaveAndTell; only a completed job ends with a plain notice.
 */
#include "printing/ReportDelivery.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "printing/OffThread.h"
#include "printing/PdfFile.h"
#include "printing/PrintServer.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Separates the lines of the messages shown to the worker.
const QString CrLf = QStringLiteral("\r\n");

// A call's own time-out comes first; the screen waits a little longer for its answer.
constexpr double Margin = 3;

// The server's keywords for why a job ended unprinted, in the worker's words.
QString JobEndReason(const QString& reasons) {
    // The keywords are checked in order and the first match wins, so
    // "job-canceled-by-user,aborted-by-system" gives the cancel text. An empty string splits into
    // one empty keyword, matches nothing and adds no reason.
    const QStringList keywords = reasons.split(u',');
    for (const QString& keyword : keywords) {
        if (keyword.startsWith(QStringLiteral("job-canceled")))
            return QStringLiteral(" (úlohu někdo zrušil)");
        if (keyword == QStringLiteral("aborted-by-system"))
            return QStringLiteral(" (tiskový systém úlohu přerušil)");
        if (keyword.startsWith(QStringLiteral("document-")) ||
            keyword == QStringLiteral("unsupported-document-format"))
            return QStringLiteral(" (tiskárna sestavu nedokáže zpracovat)");
    }
    return QString();
}

// Only NoServer reads as "not running"; every other outcome, including a lookup with no result at
// all, reads as "not answering".
QString ServerReason(PrintServer::Outcome outcome) {
    return outcome == PrintServer::Outcome::NoServer
               ? QStringLiteral("Tiskový server (CUPS) neběží,")
               : QStringLiteral("Tiskový server (CUPS) neodpovídá,");
}

// A step's text on the status line for as long as the step lasts: shown again every second, gone
// a moment after the step.
class StatusWhile {
public:
    // The timer is connected with itself as the context and is owned by this object. Destroying
    // the StatusWhile at the end of a block therefore stops the repeats.
    StatusWhile(Services& services, QString text)
        : status_(services.status), text_(std::move(text)), timer_(services.clock.createTimer()) {
        QObject::connect(timer_.get(), &ClockTimer::timeout, timer_.get(), [this] { Show(); });
        Show();
        timer_->start(1000);
    }
    void Show() { status_.ShowStatusMessage(text_, 2); }

private:
    StatusLine& status_;
    QString text_;
    std::unique_ptr<ClockTimer> timer_;
};

} // namespace

ReportDelivery::ReportDelivery(Services& services, Options options)
    : services_(services), options_(std::move(options)) {}

void ReportDelivery::Deliver(const std::vector<QByteArray>& documents) {
    // Taken once per call, so every document of one report is saved under the same time.
    when_ = services_.clock.now();
    for (const QByteArray& document : documents)
        DeliverOne(document);
}

void ReportDelivery::Tell(const QString& text) {
    services_.dialogs.Prompt(PromptRequest::Notice(options_.promptTitle, text));
}

void ReportDelivery::SaveAndTell(const QByteArray& document, const QString& reason, bool queued) {
    const PdfFile::Saved saved =
        PdfFile::Save(options_.folder, options_.filePrefix, when_, document);
    if (!saved.ok) {
        // Reasons end with a comma that leads into a second line. For the error box, that comma
        // becomes a full stop: "Tiskárna není nastavena," turns into "Tiskárna není nastavena.".
        QString first = reason;
        if (first.endsWith(u','))
            first.chop(1);
        if (!first.endsWith(u'.'))
            first += u'.';
        services_.dialogs.MessageBox(MessageIcon::Error, first + CrLf + saved.error,
                                     options_.promptTitle);
        return;
    }
    // Only files that were actually written are recorded.
    savedFiles_ << saved.path;
    Tell(reason + CrLf +
         (queued ? QStringLiteral("Pro jistotu je uložena i do souboru :")
                 : QStringLiteral("sestava je uložena do souboru :")) +
         CrLf + QFileInfo(saved.path).fileName() + CrLf + QStringLiteral("ve složce ") +
         QDir::toNativeSeparators(options_.folder));
}

void ReportDelivery::DeliverOne(const QByteArray& document) {
    using PrintServer::Outcome;
    // No printer configured: saved at once, without contacting the server.
    if (!options_.usePrinter) {
        SaveAndTell(document, QStringLiteral("Tiskárna není nastavena,"), false);
        return;
    }
    Clock& clock = services_.clock;
    const double lookup = options_.lookupSeconds;
    std::optional<PrintServer::Printer> printer;
    {
        const StatusWhile showing(services_, QStringLiteral("Hledám tiskárnu ..."));
        // The lookup's own time-out is lookup; the screen waits lookup + Margin, which is 13 s
        // with the defaults. The StatusWhile ends with the block, when the lookup returns.
        printer = RunOffThread<PrintServer::Printer>(
            clock, lookup + Margin, [lookup] { return PrintServer::DefaultPrinter(lookup); });
    }
    // An empty result (the screen stopped waiting) is handled like NotAnswering.
    if (!printer || printer->outcome == Outcome::NotAnswering ||
        printer->outcome == Outcome::NoServer) {
        SaveAndTell(document, ServerReason(printer ? printer->outcome : Outcome::NotAnswering),
                    false);
        return;
    }
    // NoPrinter, Refused and Failed from the lookup are all told as "no printer set up".
    if (printer->outcome != Outcome::Ok) {
        SaveAndTell(document, QStringLiteral("Tiskárna není nastavena,"), false);
        return;
    }

    const QString name = printer->name;
    const double submit = options_.submitSeconds;
    const QString jobName = options_.jobName;
    std::optional<PrintServer::Submitted> submitted;
    {
        const StatusWhile showing(
            services_, QStringLiteral("Sestava se odesílá na tiskárnu %1 ...").arg(name));
        submitted = RunOffThread<PrintServer::Submitted>(
            clock, submit + Margin, [name, jobName, document, submit] {
                return PrintServer::Submit(name, jobName, document, submit);
            });
    }
    // Here both a missing server and a silent one are told as "not answering".
    if (!submitted || submitted->outcome == Outcome::NotAnswering ||
        submitted->outcome == Outcome::NoServer) {
        SaveAndTell(document,
                    QStringLiteral("Tiskový server (CUPS) neodpovídá, sestava nebyla vytištěna,"),
                    false);
        return;
    }
    if (submitted->outcome == Outcome::Refused) {
        SaveAndTell(document, QStringLiteral("Tiskárna %1 nepřijímá tiskové úlohy,").arg(name),
                    false);
        return;
    }
    if (submitted->outcome != Outcome::Ok) {
        SaveAndTell(document, QStringLiteral("Tiskárna %1 sestavu nepřijala,").arg(name), false);
        return;
    }

    // Followed until the printer has it, or the job stops on the way.
    const int jobId = submitted->jobId;
    // Each status query may take 5 s, and the screen waits 8 s for it.
    constexpr double Poll = 5;
    // With followSeconds 30, the job is followed for about 30 s from this point and is then told
    // as waiting in the queue.
    const double until = clock.elapsedSeconds() + options_.followSeconds;
    for (;;) {
        services_.status.ShowStatusMessage(
            QStringLiteral("Sestava se tiskne na tiskárně %1 ...").arg(name), 2);
        const std::optional<PrintServer::Job> job = RunOffThread<PrintServer::Job>(
            clock, Poll + Margin, [name, jobId] { return PrintServer::Status(name, jobId, Poll); });
        // Any failure, including one in the printer-state query, leaves it unknown whether the job
        // printed.
        if (!job || job->outcome != Outcome::Ok) {
            SaveAndTell(document,
                        QStringLiteral("Tiskový server (CUPS) přestal odpovídat, nelze zjistit, "
                                       "zda se sestava vytiskla,"),
                        false);
            return;
        }
        switch (job->state) {
        case PrintServer::JobState::Completed:
            Tell(QStringLiteral("Sestava byla vytištěna na tiskárně %1.").arg(name));
            return;
        case PrintServer::JobState::Canceled:
        case PrintServer::JobState::Aborted:
            SaveAndTell(document,
                        QStringLiteral("Sestavu se nepodařilo vytisknout na tiskárně %1%2,")
                            .arg(name, JobEndReason(job->reasons)),
                        false);
            return;
        // The job stays on the server and may still print, so the copy is saved with the queued
        // wording.
        case PrintServer::JobState::Held:
            SaveAndTell(document,
                        QStringLiteral("Sestava čeká ve frontě tiskárny %1 (úloha je pozdržena).")
                            .arg(name),
                        true);
            return;
        case PrintServer::JobState::Stopped:
            SaveAndTell(
                document,
                QStringLiteral("Tiskárna %1 je zastavena, sestava čeká v její frontě.").arg(name),
                true);
            return;
        case PrintServer::JobState::Pending:
        case PrintServer::JobState::Processing:
            break;
        }
        // Checked only for a job still pending or processing, whose printer has stopped.
        if (job->printerStopped) {
            SaveAndTell(
                document,
                QStringLiteral("Tiskárna %1 je zastavena, sestava čeká v její frontě.").arg(name),
                true);
            return;
        }
        if (clock.elapsedSeconds() >= until) {
            SaveAndTell(document, QStringLiteral("Sestava čeká ve frontě tiskárny %1.").arg(name),
                        true);
            return;
        }
        // Between polls, so a job is queried at most once per half second plus the query's own
        // time.
        clock.waitSeconds(0.5);
    }
}
