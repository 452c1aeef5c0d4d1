#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ArchiveConnection;

// Checks what the archive holds of every station, as tavorin-audit checks a station's files:
// each station's trail chains (kit.mdb, Results.mdb) with the station's own hash (AuditChain):
// gaps, repeated numbers, a changed, inserted or removed entry; each archived result and deletion
// against the trail entry that recorded it; the outbox numbers without gaps. Reads in one
// snapshot, in portions, so an archive of millions of rows needs little memory.
namespace ArchiveVerify {

struct Chain {
    QString station;
    QString file;
    qint64 entries = 0;
    bool intact = true;
    qint64 brokenAt = 0; // Poradi of the first entry that breaks the chain
    QString reason;
    QString lastHash;
    QStringList faults; // results, deletions and outbox numbers that do not agree
    qint64 results = 0;
    qint64 resultsWithoutTrail = 0; // stored before the station's trail existed: not checked
};

std::optional<std::vector<Chain>> Verify(ArchiveConnection& connection, QString* error);

struct Station {
    QString name;
    QString role;
    qint64 entries = 0;
    qint64 results = 0;
    qint64 deleted = 0;
    QString lastDelivery; // local time, empty: nothing yet
};
std::optional<std::vector<Station>> Status(ArchiveConnection& connection, QString* error);

} // namespace ArchiveVerify
