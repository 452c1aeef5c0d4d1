/*
 * Talks to the CUPS print server through libcups, with a deadline on every call. Each public
 * function creates a Deadline, opens its own connection with Connect and sends one or more
 * requests on it, and the result carries its Outcome in the Answer it derives from. Connect gives
 * the Deadline to httpSetTimeout, so KeepWaiting can end a blocked wait once the time is up. The
 * Deadline is declared before the Http in every caller, so it outlives the connection that points
 * at it. When a request fails, Failure sorts libcups's last error and the socket's error into an
 * Outcome.
 */
#include "printing/PrintServer.h"

#include <QStringList>

#include <cups/cups.h>

#include <cerrno>
#include <chrono>
#include <memory>

namespace PrintServer {

namespace {

using Steady = std::chrono::steady_clock;

// Until when a call waits for the server; libcups asks again every half second.
struct Deadline {
    Steady::time_point at;
    // Seconds become whole milliseconds by truncation, so 2.5 gives 2500 ms.
    explicit Deadline(double seconds)
        : at(Steady::now() + std::chrono::milliseconds(qint64(seconds * 1000))) {}
    bool passed() const { return Steady::now() >= at; }
    // Never below 1, so a deadline that has passed still gives httpConnect2 a positive wait of 1
    // ms rather than zero or a negative count.
    int remainingMs() const {
        return int(std::max<qint64>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(at - Steady::now()).count()));
    }
};

// libcups's wait callback: returning 0 makes it give up waiting on the socket, and returning 1
// makes it keep waiting. The data is the Deadline that Connect registered.
int KeepWaiting(http_t*, void* data) {
    return static_cast<const Deadline*>(data)->passed() ? 0 : 1;
}

// Lets every return path close the connection without an explicit call.
struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

// Frees a reply from cupsDoRequest on every return path.
struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

Http Connect(const Deadline& deadline, Answer& answer) {
    int cancel = 0;
    // Cleared so that the errno read after a failed connect belongs to this attempt, not to an
    // earlier call.
    errno = 0;
    // The server and port come from the client's CUPS settings, and AF_UNSPEC accepts any address
    // family. The cancel flag stays 0, so only the millisecond limit ends the attempt.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                deadline.remainingMs(), &cancel);
    if (!http) {
        const int error = errno;
        // A timeout, whether shown by errno or by the deadline, reads as NotAnswering. Any other
        // failure, such as a refused connection, reads as NoServer.
        answer.outcome =
            error == ETIMEDOUT || deadline.passed() ? Outcome::NotAnswering : Outcome::NoServer;
        answer.detail = QString::fromLocal8Bit(cupsLastErrorString());
        return nullptr;
    }
    // The const_cast is needed only because libcups takes a void pointer; KeepWaiting only reads
    // the Deadline.
    httpSetTimeout(http, 0.5, KeepWaiting, const_cast<Deadline*>(&deadline));
    return Http(http);
}

// What a failed request says about the server.
void Failure(http_t* http, const Deadline& deadline, Answer& answer) {
    answer.detail = QString::fromLocal8Bit(cupsLastErrorString());
    const ipp_status_t status = cupsLastError();
    // The time check comes first, so a request that ran out of time is never reported as refused.
    // NoServer needs both "service unavailable" and an error on the socket, and anything else
    // counts as Failed.
    if (deadline.passed() || httpError(http) == ETIMEDOUT)
        answer.outcome = Outcome::NotAnswering;
    else if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
        answer.outcome = Outcome::Refused;
    else if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE && httpError(http) != 0)
        answer.outcome = Outcome::NoServer;
    else
        answer.outcome = Outcome::Failed;
}

QByteArray Uri(const char* resourceFormat, const QByteArray& value) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     resourceFormat, value.constData());
    return QByteArray(uri);
}

} // namespace

Printer DefaultPrinter(double timeoutSeconds) {
    Printer printer;
    const Deadline deadline(timeoutSeconds);
    const Http http = Connect(deadline, printer);
    if (!http)
        return printer;
    // With a null name, libcups returns the default destination, or null when there is none or the
    // request failed.
    cups_dest_t* dest = cupsGetNamedDest(http.get(), nullptr, nullptr);
    if (!dest) {
        Failure(http.get(), deadline, printer);
        // A server that answered without a default destination ends as Failed, which is turned
        // into NoPrinter. Timeouts and missing servers keep their own outcome.
        if (printer.outcome == Outcome::Failed)
            printer.outcome = Outcome::NoPrinter;
        return printer;
    }
    printer.name = QString::fromUtf8(dest->name);
    // The name has been copied into a QString, so the destination can be freed.
    cupsFreeDests(1, dest);
    return printer;
}

Submitted Submit(const QString& printer, const QString& jobName, const QByteArray& pdf,
                 double timeoutSeconds) {
    Submitted submitted;
    const Deadline deadline(timeoutSeconds);
    const Http http = Connect(deadline, submitted);
    if (!http)
        return submitted;
    const QByteArray name = printer.toUtf8();
    const QByteArray title = jobName.toUtf8();
    const int jobId = cupsCreateJob(http.get(), name.constData(), title.constData(), 0, nullptr);
    if (jobId <= 0) {
        Failure(http.get(), deadline, submitted);
        return submitted;
    }
    // The && chain stops at the first step that fails. Each streaming step must return
    // HTTP_STATUS_CONTINUE, and the finish step accepts any IPP status up to
    // IPP_STATUS_OK_CONFLICTING.
    const bool sent = cupsStartDocument(http.get(), name.constData(), jobId, title.constData(),
                                        CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE &&
                      cupsWriteRequestData(http.get(), pdf.constData(), size_t(pdf.size())) ==
                          HTTP_STATUS_CONTINUE &&
                      cupsFinishDocument(http.get(), name.constData()) <= IPP_STATUS_OK_CONFLICTING;
    if (!sent) {
        Failure(http.get(), deadline, submitted);
        // Half a job must not print later as if it were the report.
        if (!deadline.passed())
            cupsCancelJob2(http.get(), name.constData(), jobId, 0);
        return submitted;
    }
    // jobId is set only on success, so a Submitted with an outcome other than Ok keeps jobId 0.
    submitted.jobId = jobId;
    return submitted;
}

Job Status(const QString& printer, int jobId, double timeoutSeconds) {
    Job job;
    const Deadline deadline(timeoutSeconds);
    const Http http = Connect(deadline, job);
    if (!http)
        return job;

    // cupsDoRequest consumes the request, so it is not deleted here.
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 Uri("/jobs/%s", QByteArray::number(jobId)).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    const char* jobAttributes[] = {"job-state", "job-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  jobAttributes);
    const Ipp jobReply(cupsDoRequest(http.get(), request, "/"));
    // A missing reply, or any status above IPP_STATUS_OK_CONFLICTING, counts as a failed request.
    if (!jobReply || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        Failure(http.get(), deadline, job);
        return job;
    }
    // Without a job-state attribute, state keeps its default, Pending.
    if (ipp_attribute_t* state = ippFindAttribute(jobReply.get(), "job-state", IPP_TAG_ENUM)) {
        switch (ippGetInteger(state, 0)) {
        case IPP_JSTATE_HELD:
            job.state = JobState::Held;
            break;
        case IPP_JSTATE_PROCESSING:
            job.state = JobState::Processing;
            break;
        case IPP_JSTATE_STOPPED:
            job.state = JobState::Stopped;
            break;
        case IPP_JSTATE_CANCELED:
            job.state = JobState::Canceled;
            break;
        case IPP_JSTATE_ABORTED:
            job.state = JobState::Aborted;
            break;
        case IPP_JSTATE_COMPLETED:
            job.state = JobState::Completed;
            break;
        // Pending and any unknown value both map to Pending.
        default:
            job.state = JobState::Pending;
            break;
        }
    }
    if (ipp_attribute_t* reasons =
            ippFindAttribute(jobReply.get(), "job-state-reasons", IPP_TAG_KEYWORD)) {
        QStringList keywords;
        for (int i = 0; i < ippGetCount(reasons); ++i)
            keywords << QString::fromUtf8(ippGetString(reasons, i, nullptr));
        job.reasons = keywords.join(u',');
    }

    // The second request reuses the same connection and deadline, so both queries together stay
    // within timeoutSeconds.
    request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 Uri("/printers/%s", printer.toUtf8()).constData());
    const char* printerAttributes[] = {"printer-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                  printerAttributes);
    const Ipp printerReply(cupsDoRequest(http.get(), request, "/"));
    // A failed printer query still leaves the job's state filled in, but the outcome is no longer
    // Ok.
    if (!printerReply || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        Failure(http.get(), deadline, job);
        return job;
    }
    // printerStopped is true only for the stopped state; idle and processing leave it false.
    if (ipp_attribute_t* state =
            ippFindAttribute(printerReply.get(), "printer-state", IPP_TAG_ENUM))
        job.printerStopped = ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    return job;
}

} // namespace PrintServer
