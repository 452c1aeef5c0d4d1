#pragma once

#include "archivesync/ArchiveConfig.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class ArchiveForwarder;
class ClockTimer;
class Database;
class QThread;
struct ArchiveBatch;
struct Services;

// The station's side of the shared results archive, on the main thread. It prepares the outboxes
// of the station's database files at start-up, reads their waiting entries in batches and hands
// them by queued signal to the forwarder on its worker thread, which owns the PostgreSQL
// connection; when the worker says the archive has committed a batch, the entries are marked
// delivered here, on the file's one connection. Nothing here waits for the network: a server that
// is down, slow or silent costs the worker its time-out, and the station retries later. What the
// worker sees (connected, unreachable, entries waiting) goes to the status line when it changes.
class ArchiveSync final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int connectTimeoutMs = 10000;
        int statementTimeoutMs = 30000;
        int firstRetryMs = 10000; // doubled after each failure in a row ...
        int longestRetryMs = 120000;
        int refusedRetryMs = 600000; // ... and for what the archive refuses
        int batchEntries = 200;
        qint64 batchBytes = 1 << 20;
    };
    struct File {
        QString name; // kit.mdb, Results.mdb
        Database* db;
    };
    enum class State { Stopped, Sending, Connected, Unreachable, Refused };

    ArchiveSync(Services& services, ArchiveConfig config, std::vector<File> files,
                Settings settings);
    ArchiveSync(Services& services, ArchiveConfig config, std::vector<File> files);
    ~ArchiveSync() override;

    // Start-up: prepares the outboxes (a damaged file's stays untouched), tells the worker about
    // entries waiting for over a day, starts the worker and the first delivery.
    void Start();
    // Stops the worker (at once: an unfinished batch is sent again next time).
    void Stop();

    State state() const { return state_; }
    qint64 waiting() const { return waiting_; }
    QString lastProblem() const { return problem_; }

    // What the status line says.
    static QString StateText(State state, qint64 waiting, const QString& problem);
    static QString Entries(qint64 count); // "1 záznam", "3 záznamy", "5 záznamů"
    // The worker's short words for why the archive could not be reached (the server's own text
    // goes to the error output for the technician).
    static QString Brief(const QString& reason);

signals:
    void deliver(const ArchiveBatch& batch);
    // After every answer of the worker and every change of what waits (for tests).
    void changed();

private:
    void Pump();
    void SchedulePump();
    void OnDelivered(const QString& file, qint64 upTo);
    void OnLacking(const QString& file, qint64 archiveHolds);
    void OnFailed(const QString& reason, bool refused);
    void OnNewEntry();
    void NewEntries();
    void CountWaiting();
    void SetState(State state);
    Database* FileNamed(const QString& name) const;

    Services& services_;
    ArchiveConfig config_;
    std::vector<File> files_;
    Settings settings_;
    std::unique_ptr<QThread> thread_;
    ArchiveForwarder* forwarder_ = nullptr; // lives on thread_
    std::unique_ptr<ClockTimer> retry_;
    State state_ = State::Stopped;
    State shown_ = State::Stopped;
    qint64 shownWaiting_ = -1;
    qint64 waiting_ = 0;
    QString problem_;
    int retryMs_ = 0;
    bool inFlight_ = false;
    bool pumpDue_ = false;
    bool noteDue_ = false;
    bool subscribed_ = false;
};
