#pragma once

#include "archive/ResultsQuery.h"
#include "archive/SharedResults.h"
#include "archivesync/ArchiveConnection.h"

#include <QMetaType>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

// One question to the archive from the results list, and its answer.
struct ArchiveReadRequest {
    enum class Kind { Rows, Count, Counts };
    quint64 ticket = 0;
    quint64 selection = 0; // 0: not part of a selection (never dropped)
    Kind kind = Kind::Rows;
    ResultsQuery query;
    qint64 offset = 0;
    int limit = 0;
    qint64 total = -1;
    SharedResults::Key key;
};
struct ArchiveReadAnswer {
    quint64 ticket = 0;
    bool ok = false;
    QString error; // empty with !ok: dropped, not asked
    std::vector<SharedResults::Row> rows;
    qint64 count = 0;
    std::vector<StoredCount> counts;
};
Q_DECLARE_METATYPE(ArchiveReadRequest)
Q_DECLARE_METATYPE(ArchiveReadAnswer)

// The selections the list no longer wants, shared by the screen's thread and the reader's.
class ForgottenSelections {
public:
    void Forget(quint64 selection) {
        std::lock_guard<std::mutex> lock(mutex_);
        forgotten_.insert(selection);
    }
    bool Forgotten(quint64 selection) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return forgotten_.count(selection) > 0;
    }

private:
    mutable std::mutex mutex_;
    std::set<quint64> forgotten_;
};

// The reading side of the shared archive, on a worker thread of its own (beside the forwarder,
// whose batches of a long catch-up must not hold up the screen's questions): its own connection,
// opened at the first question and kept, read-only, with the connect and statement time-outs of
// the delivery. Each question gets exactly one answer.
class ArchiveReader final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString conninfo;
        int connectTimeoutMs = 10000;
        int statementTimeoutMs = 30000;
    };
    ArchiveReader(Settings settings, std::shared_ptr<const ForgottenSelections> forgotten);

    // Ends any wait within a tenth of a second; from any thread.
    void Abort() { abort_ = true; }

public slots:
    void Read(const ArchiveReadRequest& request);

signals:
    void Answered(const ArchiveReadAnswer& answer);

private:
    bool Connect(QString* error);
    std::optional<ArchiveConnection::Rows> Exec(const ArchiveConnection::Statement& statement,
                                                QString* error);

    Settings settings_;
    std::shared_ptr<const ForgottenSelections> forgotten_;
    std::atomic<bool> abort_{false};
    ArchiveConnection connection_{&abort_};
};
