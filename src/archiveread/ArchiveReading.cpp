/*
 * Hands each question of the results list to an ArchiveReader on a worker thread and routes each
 * answer back to the callback that asked it. Ask gives the question a ticket, stores the callback
 * under that ticket in waiting_ and emits read, which Qt queues to the reader's thread. The
 * reader's Answered comes back queued to OnAnswered, which looks the ticket up and calls the
 * callback once. Stop cuts the reader off and answers every ticket still waiting; after that, Ask
 * answers new questions itself through the event loop.
 */
#include "archiveread/ArchiveReading.h"

#include <QThread>

ArchiveReading::ArchiveReading(const ArchiveConfig& config, ArchiveReader::Settings settings)
    : station_(config.station), settings_(std::move(settings)) {
    settings_.conninfo = config.server;
    // Registered so the queued read and Answered connections can carry these structs across the
    // threads.
    qRegisterMetaType<ArchiveReadRequest>();
    qRegisterMetaType<ArchiveReadAnswer>();
}

ArchiveReading::ArchiveReading(const ArchiveConfig& config)
    : ArchiveReading(config, ArchiveReader::Settings{}) {}

ArchiveReading::~ArchiveReading() {
    Stop();
}

void ArchiveReading::Stop() {
    stopped_ = true;
    if (thread_) {
        reader_->Abort();
        // Both signal directions are cut first, so no further question reaches the reader; an
        // answer whose ticket is no longer in waiting_ is ignored by OnAnswered.
        disconnect(this, nullptr, reader_, nullptr);
        disconnect(reader_, nullptr, this, nullptr);
        thread_->quit();
        // Every wait of the reader listens to the abort within a tenth of a second; only a name
        // lookup of the system does not, and then the thread ends with the process.
        if (thread_->wait(3000))
            thread_.reset();
        else
            (void)thread_.release();
        // The reader is not deleted here: the finished connection made in Ask hands it to
        // deleteLater when the thread ends.
        reader_ = nullptr;
    }
    // Whoever still waits for an answer gets one.
    std::unordered_map<quint64, Waiting> waiting;
    // The map is swapped out before any handler runs. A handler that asks again then lands in a
    // fresh waiting_ and, with stopped_ set, gets its own queued answer, instead of changing the
    // map being walked.
    waiting.swap(waiting_);
    for (auto& [ticket, w] : waiting) {
        ArchiveReadAnswer answer;
        answer.ticket = ticket;
        answer.error = QStringLiteral("čtení archivu bylo ukončeno");
        // A callback whose context object has been destroyed is dropped without a call. Here ok
        // stays false and the error is non-empty, which tells this case apart from a forgotten
        // selection.
        if (w.context && w.handler)
            w.handler(answer);
    }
}

void ArchiveReading::Ask(ArchiveReadRequest request, QObject* context, Handler handler) {
    // Tickets start at 1 and only grow, so any ticket the caller set is replaced and each question
    // gets its own key in waiting_.
    request.ticket = ++tickets_;
    waiting_[request.ticket] = Waiting{context, std::move(handler)};
    if (stopped_) {
        // Answered as not read, later, as the reader would.
        const quint64 ticket = request.ticket;
        QMetaObject::invokeMethod(
            this,
            [this, ticket] {
                ArchiveReadAnswer answer;
                answer.ticket = ticket;
                answer.error = QStringLiteral("čtení archivu bylo ukončeno");
                OnAnswered(answer);
            },
            Qt::QueuedConnection);
        return;
    }
    // The thread and reader are made once, at the first question; after Stop, stopped_ keeps this
    // branch from starting them again.
    if (!thread_) {
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName(QStringLiteral("archiv-cteni"));
        reader_ = new ArchiveReader(settings_, forgotten_);
        reader_->moveToThread(thread_.get());
        connect(thread_.get(), &QThread::finished, reader_, &QObject::deleteLater);
        connect(this, &ArchiveReading::read, reader_, &ArchiveReader::Read);
        connect(reader_, &ArchiveReader::Answered, this, &ArchiveReading::OnAnswered);
        thread_->start();
    }
    emit read(request);
}

void ArchiveReading::OnAnswered(const ArchiveReadAnswer& answer) {
    const auto found = waiting_.find(answer.ticket);
    if (found == waiting_.end())
        return;
    // The entry is moved out and erased before the handler runs, so a second answer with the same
    // ticket finds nothing and a handler that asks again cannot disturb it.
    const Waiting waiting = std::move(found->second);
    waiting_.erase(found);
    if (waiting.context && waiting.handler)
        waiting.handler(answer);
}

void ArchiveReading::ReadRows(quint64 selection, const ResultsQuery& query, qint64 offset,
                              int limit, qint64 total, QObject* context, RowsAnswer answer) {
    ArchiveReadRequest request;
    request.kind = ArchiveReadRequest::Kind::Rows;
    request.selection = selection;
    request.query = query;
    request.offset = offset;
    request.limit = limit;
    request.total = total;
    Ask(std::move(request), context, [answer](const ArchiveReadAnswer& a) {
        Answer<std::vector<Row>> rows;
        // Rows are passed on only when the read succeeded. The error is copied in every case: it
        // is empty both on success and for a question dropped with its forgotten selection.
        if (a.ok)
            rows.value = a.rows;
        rows.error = a.error;
        answer(rows);
    });
}

void ArchiveReading::CountRows(quint64 selection, const ResultsQuery& query, QObject* context,
                               CountAnswer answer) {
    ArchiveReadRequest request;
    request.kind = ArchiveReadRequest::Kind::Count;
    request.selection = selection;
    request.query = query;
    Ask(std::move(request), context, [answer](const ArchiveReadAnswer& a) {
        Answer<qint64> count;
        if (a.ok)
            count.value = a.count;
        count.error = a.error;
        answer(count);
    });
}

void ArchiveReading::ReadCounts(const Key& key, QObject* context, CountsAnswer answer) {
    ArchiveReadRequest request;
    // A counts question carries no selection, so selection stays 0 and the reader never drops it.
    request.kind = ArchiveReadRequest::Kind::Counts;
    request.key = key;
    Ask(std::move(request), context, [answer](const ArchiveReadAnswer& a) {
        Answer<std::vector<StoredCount>> counts;
        if (a.ok)
            counts.value = a.counts;
        counts.error = a.error;
        answer(counts);
    });
}
