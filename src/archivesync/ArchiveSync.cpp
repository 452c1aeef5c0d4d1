/*
 * Moves a station's waiting outbox entries to the results archive through an ArchiveForwarder on
 * its own thread, and shows in the status bar how delivery stands. Start prepares each writable
 * file's outbox, subscribes to its notifications and starts the worker. Pump then sends one batch
 * at a time by the deliver signal, and the worker's answer (OnDelivered, OnLacking or OnFailed)
 * clears inFlight_ and leads to the next Pump or to a retry timer. New rows in an outbox arrive as
 * driver notifications and are gathered into one count and one Pump. Stop must run before the
 * databases close, because it unsubscribes from their drivers.
 */
#include "archivesync/ArchiveSync.h"

#include "archivesync/ArchiveForwarder.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Services.h"
#include "outbox/Outbox.h"
#include "records/Database.h"

#include <QDebug>
#include <QSqlDriver>
#include <QThread>

namespace {

// How long an entry may wait before the worker is told at start-up.
constexpr qint64 OldOutboxSeconds = 24 * 3600;
// How long each status message stays shown, in seconds.
constexpr int StatusSeconds = 4;

} // namespace

ArchiveSync::ArchiveSync(Services& services, ArchiveConfig config, std::vector<File> files,
                         Settings settings)
    : services_(services), config_(std::move(config)), files_(std::move(files)),
      settings_(settings) {
    // ArchiveBatch crosses threads by a queued signal, so its metatype must be registered before
    // the first emit.
    qRegisterMetaType<ArchiveBatch>();
    // After a failure Pump refuses to send while this timer runs, and its timeout is what sends
    // again.
    retry_ = services_.clock.createTimer();
    retry_->setSingleShot(true);
    connect(retry_.get(), &ClockTimer::timeout, this, [this] { Pump(); });
}

ArchiveSync::ArchiveSync(Services& services, ArchiveConfig config, std::vector<File> files)
    : ArchiveSync(services, std::move(config), std::move(files), Settings{}) {}

ArchiveSync::~ArchiveSync() {
    // Stop is safe to call before Start, because thread_ is then null and subscribed_ is false.
    Stop();
}

// The checks run in order, so a reason with both "connection" and "timed out" reads as a timeout.
// A reason matching no check is shown as it stands.
QString ArchiveSync::Brief(const QString& reason) {
    const QString lower = reason.toLower();
    if (lower.contains(QStringLiteral("neodpověděl")) || lower.contains(QLatin1String("timeout")) ||
        lower.contains(QLatin1String("timed out")))
        return QStringLiteral("server neodpověděl včas");
    if (lower.contains(QLatin1String("password")) ||
        lower.contains(QLatin1String("authentication")) || lower.contains(QLatin1String("pg_hba")))
        return QStringLiteral("přihlášení k serveru odmítnuto");
    if (lower.contains(QLatin1String("ssl")) || lower.contains(QLatin1String("certificate")))
        return QStringLiteral("zabezpečené spojení se nepodařilo");
    if (lower.contains(QLatin1String("connection")) || lower.contains(QLatin1String("server")) ||
        lower.contains(QLatin1String("host")) || lower.contains(QStringLiteral("spojení")))
        return QStringLiteral("server nelze zastihnout");
    return reason;
}

// Czech plural forms: 1 takes "záznam", 2 to 4 take "záznamy", and 0 or 5 and up take "záznamů".
QString ArchiveSync::Entries(qint64 count) {
    if (count == 1)
        return QStringLiteral("1 záznam");
    if (count >= 2 && count <= 4)
        return QStringLiteral("%1 záznamy").arg(count);
    return QStringLiteral("%1 záznamů").arg(count);
}

// Refused shows the archive's own reason in full, while Unreachable shortens it through Brief.
QString ArchiveSync::StateText(State state, qint64 waiting, const QString& problem) {
    switch (state) {
    case State::Stopped:
        return {};
    case State::Connected:
        return QStringLiteral("Archiv výsledků: připojen, vše odesláno.");
    case State::Sending:
        return QStringLiteral("Archiv výsledků: připojen, odesílá se %1.").arg(Entries(waiting));
    case State::Unreachable:
        return QStringLiteral("Archiv výsledků nedostupný (%1), čeká %2.")
            .arg(Brief(problem), Entries(waiting));
    case State::Refused:
        return QStringLiteral("Archiv výsledků záznamy odmítá (%1), čeká %2.")
            .arg(problem, Entries(waiting));
    }
    return {};
}

Database* ArchiveSync::FileNamed(const QString& name) const {
    for (const File& file : files_) {
        if (file.name == name)
            return file.db;
    }
    return nullptr;
}

void ArchiveSync::Start() {
    const QDateTime now = services_.clock.now();
    std::vector<File> prepared;
    // Only files that are open, writable and whose outbox prepares are kept in files_. Pump and
    // CountWaiting then use file.db without checking it.
    for (const File& file : files_) {
        if (!file.db || !file.db->isOpen() || file.db->readOnly())
            continue; // a file that could not be opened for writing was reported already
        QString error;
        if (!Outbox::Prepare(file.db->handle(), now, &error)) {
            services_.status.ShowStatusMessage(
                QStringLiteral("Archiv výsledků: odchozí záznamy souboru %1 nelze připravit (%2).")
                    .arg(file.name, error),
                StatusSeconds);
            continue;
        }
        prepared.push_back(file);
        // Every entry written on the connection (a result stored, a login) wakes the delivery.
        QSqlDriver* driver = file.db->handle().driver();
        // Notifications are compared case-insensitively below, because the name the driver reports
        // may differ in case from Outbox::Table.
        driver->subscribeToNotification(Outbox::Table);
        connect(driver,
                qOverload<const QString&, QSqlDriver::NotificationSource, const QVariant&>(
                    &QSqlDriver::notification),
                this, [this](const QString& name) {
                    if (name.compare(Outbox::Table, Qt::CaseInsensitive) == 0)
                        OnNewEntry();
                });
    }
    files_ = std::move(prepared);
    // This is set even when no file was kept, so Stop unsubscribes whatever was subscribed. With
    // no files, no worker starts and forwarder_ stays null, so Pump does nothing.
    subscribed_ = true;
    if (files_.empty())
        return;

    QString oldest;
    for (const File& file : files_) {
        const std::optional<Outbox::Waiting> waiting =
            Outbox::CountWaiting(file.db->handle(), nullptr);
        if (!waiting)
            continue;
        waiting_ += waiting->count;
        // The oldest waiting time is picked by comparing the ISO strings as text, and a file whose
        // count fails adds nothing.
        if (!waiting->oldest.isEmpty() && (oldest.isEmpty() || waiting->oldest < oldest))
            oldest = waiting->oldest;
    }
    const QDateTime since = QDateTime::fromString(oldest, Qt::ISODateWithMs);
    if (since.isValid() && since.secsTo(now) > OldOutboxSeconds)
        services_.dialogs.MessageBox(
            MessageIcon::Warning,
            QStringLiteral("Do archivu výsledků se déle než den nedaří odeslat záznamy tohoto "
                           "pracoviště: čeká %1, nejstarší od %2.\r\nVýsledky jsou uloženy na "
                           "tomto počítači a odešlou se, jakmile bude archiv dostupný. Obraťte se "
                           "na správce archivu.")
                .arg(Entries(waiting_),
                     since.toLocalTime().toString(QStringLiteral("d.M.yyyy H:mm"))));

    ArchiveForwarder::Settings worker{config_.server, config_.station, settings_.connectTimeoutMs,
                                      settings_.statementTimeoutMs};
    // The forwarder has no parent and lives on the thread; it is deleted by deleteLater once the
    // thread finishes.
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("archiv"));
    forwarder_ = new ArchiveForwarder(std::move(worker));
    forwarder_->moveToThread(thread_.get());
    connect(thread_.get(), &QThread::finished, forwarder_, &QObject::deleteLater);
    connect(this, &ArchiveSync::deliver, forwarder_, &ArchiveForwarder::Deliver);
    connect(forwarder_, &ArchiveForwarder::Delivered, this, &ArchiveSync::OnDelivered);
    connect(forwarder_, &ArchiveForwarder::Lacking, this, &ArchiveSync::OnLacking);
    connect(forwarder_, &ArchiveForwarder::Failed, this, &ArchiveSync::OnFailed);
    thread_->start();
    state_ = State::Sending;
    Pump();
}

void ArchiveSync::Stop() {
    retry_->stop();
    for (const File& file : files_) {
        if (subscribed_ && file.db && file.db->isOpen()) {
            QSqlDriver* driver = file.db->handle().driver();
            driver->unsubscribeFromNotification(Outbox::Table);
            disconnect(driver, nullptr, this, nullptr);
        }
    }
    subscribed_ = false;
    if (thread_) {
        forwarder_->Abort();
        // Both directions are cut before quit, so an answer the worker sends late never reaches
        // this object.
        disconnect(this, nullptr, forwarder_, nullptr);
        disconnect(forwarder_, nullptr, this, nullptr);
        thread_->quit();
        // Every wait of the worker listens to the abort within a tenth of a second; only a
        // name lookup of the system does not, and then the thread ends with the process.
        if (thread_->wait(3000))
            thread_.reset();
        else
            (void)thread_.release();
        forwarder_ = nullptr;
    }
    // With inFlight_ cleared and forwarder_ null, any Pump still queued returns at once.
    inFlight_ = false;
    state_ = State::Stopped;
}

void ArchiveSync::SchedulePump() {
    // Many requests before the queued call runs lead to a single Pump.
    if (pumpDue_)
        return;
    pumpDue_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Pump(); }, Qt::QueuedConnection);
}

void ArchiveSync::Pump() {
    pumpDue_ = false;
    // At most one batch is out at a time, and none is sent while a retry wait runs.
    if (!forwarder_ || inFlight_ || retry_->isActive())
        return;
    // Files are read in their order and the first one with waiting entries is sent, so an earlier
    // file drains before a later one.
    for (const File& file : files_) {
        QString error;
        std::optional<std::vector<Outbox::Entry>> entries = Outbox::ReadWaiting(
            file.db->handle(), settings_.batchEntries, settings_.batchBytes, &error);
        if (!entries) {
            // A read error counts as not refused, so it retries with the growing wait.
            OnFailed(QStringLiteral("%1: %2").arg(file.name, error), false);
            return;
        }
        if (!entries->empty()) {
            inFlight_ = true;
            emit deliver(ArchiveBatch{file.name, std::move(*entries)});
            return;
        }
    }
    // Nothing waits: a station not yet connected tries the connection, to show how it stands.
    if (state_ != State::Connected) {
        inFlight_ = true;
        // files_ is not empty here, because forwarder_ exists only when Start kept at least one
        // file.
        emit deliver(ArchiveBatch{files_.front().name, {}});
    }
}

void ArchiveSync::CountWaiting() {
    qint64 count = 0;
    for (const File& file : files_) {
        // A file whose count fails adds nothing to the total.
        if (const auto waiting = Outbox::CountWaiting(file.db->handle(), nullptr))
            count += waiting->count;
    }
    waiting_ = count;
}

void ArchiveSync::SetState(State state) {
    state_ = state;
    const bool stalled = state == State::Unreachable || state == State::Refused;
    // A message is shown only when the state changes, or when delivery is stalled and the waiting
    // count has changed. For example, Unreachable shown with 5 waiting is shown again when a new
    // entry makes it 6.
    if (state == shown_ && !(stalled && waiting_ != shownWaiting_))
        return;
    shown_ = state;
    shownWaiting_ = waiting_;
    services_.status.ShowStatusMessage(StateText(state, waiting_, problem_), StatusSeconds);
}

void ArchiveSync::OnDelivered(const QString& file, qint64 upTo) {
    inFlight_ = false;
    Database* db = FileNamed(file);
    // An upTo of 0 marks nothing, while the connection still counts as working.
    if (upTo > 0 && db && db->isOpen()) {
        QString error;
        // Not marked: the entries go again and the archive skips what it holds.
        if (!Outbox::MarkDelivered(db->handle(), upTo, services_.clock.now(), &error))
            qWarning("Archiv: doručené záznamy nelze označit: %s", qPrintable(error));
    }
    // A success resets the wait, so the next failure starts again from firstRetryMs.
    retryMs_ = 0;
    problem_.clear();
    CountWaiting();
    SetState(waiting_ > 0 ? State::Sending : State::Connected);
    Pump();
    emit changed();
}

void ArchiveSync::OnLacking(const QString& file, qint64 archiveHolds) {
    inFlight_ = false;
    Database* db = FileNamed(file);
    QString error;
    // The outbox is set back to send again everything after archiveHolds. The state and the retry
    // wait stay as they were.
    if (db && db->isOpen() && !Outbox::SendAgainAfter(db->handle(), archiveHolds, &error))
        qWarning("Archiv: záznamy nelze připravit k novému odeslání: %s", qPrintable(error));
    CountWaiting();
    Pump();
    emit changed();
}

void ArchiveSync::OnFailed(const QString& reason, bool refused) {
    inFlight_ = false;
    problem_ = reason;
    qWarning("Archiv výsledků: %s", qPrintable(reason));
    CountWaiting();
    SetState(refused ? State::Refused : State::Unreachable);
    // A refusal always waits refusedRetryMs. Other failures wait firstRetryMs, then twice the last
    // wait up to longestRetryMs; with 1000 and 8000 the waits would be 1000, 2000, 4000, 8000 and
    // 8000.
    retryMs_ = refused         ? settings_.refusedRetryMs
               : retryMs_ == 0 ? settings_.firstRetryMs
                               : std::min(retryMs_ * 2, settings_.longestRetryMs);
    retry_->start(retryMs_);
    emit changed();
}

void ArchiveSync::OnNewEntry() {
    // One look for a burst of rows (a batch marked delivered touches hundreds).
    if (noteDue_)
        return;
    // The notification also fires for rows marked delivered, so a whole burst of them leads to one
    // count.
    noteDue_ = true;
    QMetaObject::invokeMethod(
        this, [this] { NewEntries(); }, Qt::QueuedConnection);
}

void ArchiveSync::NewEntries() {
    noteDue_ = false;
    if (!forwarder_)
        return;
    CountWaiting();
    // While stalled, the retry timer decides when to send again, and only the shown count is
    // updated.
    if (state_ == State::Unreachable || state_ == State::Refused)
        SetState(state_); // the count that waits, while it cannot be sent
    else
        SchedulePump();
    emit changed();
}
