#pragma once

#include "archivesync/ArchiveConnection.h"
#include "outbox/Outbox.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <set>
#include <utility>
#include <vector>

// Waiting outbox entries of one database file, in their order, on their way to the archive.
struct ArchiveBatch {
    QString file; // kit.mdb or Results.mdb
    std::vector<Outbox::Entry> entries;
};
Q_DECLARE_METATYPE(ArchiveBatch)

// The archive's side of the station, on a worker thread of its own: it owns the PostgreSQL
// connection, takes batches of outbox entries by queued signal and answers each with one signal.
// A batch is written in one transaction; only after its commit does the worker say Delivered, and
// only then does the main thread mark the entries. An entry the archive already holds with the
// same fingerprint (a batch sent again after a lost answer or a crash) is skipped, so nothing is
// stored twice; one that the archive holds differently is refused.
class ArchiveForwarder final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString conninfo;
        QString station;
        int connectTimeoutMs = 10000;
        int statementTimeoutMs = 30000;
    };
    explicit ArchiveForwarder(Settings settings);

    // Ends any wait within a tenth of a second; from any thread.
    void Abort() { abort_ = true; }

    // The fingerprint an entry is known by in the archive: its trail entry's hash, else a hash of
    // the result it carries.
    static QByteArray Fingerprint(const Outbox::Entry& entry);

public slots:
    void Deliver(const ArchiveBatch& batch);

signals:
    void Delivered(const QString& file, qint64 upTo);
    // The archive holds the file's entries only up to this number: the later ones are sent again.
    void Lacking(const QString& file, qint64 archiveHolds);
    // Not delivered; refused: the archive will not take them as they are (no use retrying soon).
    void Failed(const QString& reason, bool refused);

private:
    enum class Outcome { Delivered, Lacking, Refused, Broken };
    bool Connect(QString* error, bool* refused);
    Outcome Send(const ArchiveBatch& batch, qint64* held, QString* error);
    void Statements(const QByteArray& file, const Outbox::Entry& entry,
                    std::vector<ArchiveConnection::Statement>* statements) const;
    void RollBack();

    Settings settings_;
    std::atomic<bool> abort_{false};
    ArchiveConnection connection_{&abort_};
    int archiveVersion_ = 0; // the schema version of the archive connected to
    std::set<std::pair<QString, qint64>> lackingTold_;
};
