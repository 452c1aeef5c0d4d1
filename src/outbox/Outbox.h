#pragma once

#include <QCborArray>
#include <QCborMap>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// The outbox of one database file (its table Odchozi): what the shared results archive is still
// to receive from this station. Every trail entry written to the file also leaves an entry here,
// in the same transaction; an entry that carries a stored result holds a copy of the row and its
// spectra until the archive has committed it, so a result deleted meanwhile still reaches the
// archive whole. The table exists only in the files of a station that belongs to an archive
// (ARCHIV.CFG); a file without it is written exactly as before.
//
// The entries are numbered 1, 2, 3 ... (Cislo, never reused): station + file + number is the
// entry's key in the archive, so an entry delivered twice is stored once. The functions run on
// the file's one connection, on the main thread; the network is never touched here.
namespace Outbox {

inline const QString Table = QStringLiteral("Odchozi");

struct Entry {
    qint64 number = 0;  // Cislo
    QString created;    // Zalozeno: when it was queued (UTC, ISO 8601)
    QCborMap trail;     // the trail entry it carries (columns of Audit); empty: none
    QCborMap result;    // the result row it carries (columns of Result); empty: none
    QCborArray spectra; // that result's spectra (columns of Spektrum) in their order
    bool carriesResult = false;
    bool resultMissing = false; // it carries a result that is no longer in the file
    qint64 size = 0;            // bytes of the values, roughly
};

// Whether the file has the table (the station belongs to an archive); nothing when the schema
// cannot be read.
std::optional<bool> IsPresent(const QSqlDatabase& db);

// Inside the caller's write transaction, right after the trail entry `number` was written: queues
// it, with a copy of the stored result for a stored result. Does nothing where the table does
// not exist.
bool Enqueue(const QSqlDatabase& db, qint64 number, const QString& action, const QString& details,
             const QString& createdUtc, QString* error);

// Start-up of a station that belongs to an archive, on the open connection: creates the table
// where it is missing and queues what the archive has not been given yet, in one transaction:
// the trail entries written without an outbox entry (the whole trail of an older file, or entries
// written by an older build) in their order, each stored result with the trail entry that
// recorded it, and then the result rows that no entry carries (stored before the trail existed).
bool Prepare(const QSqlDatabase& db, const QDateTime& now, QString* error);

struct Waiting {
    qint64 count = 0;
    QString oldest; // Zalozeno of the oldest waiting entry; empty when none waits
};
std::optional<Waiting> CountWaiting(const QSqlDatabase& db, QString* error);

// The waiting entries in their order, at most maxEntries and, past the first, about maxBytes.
std::optional<std::vector<Entry>> ReadWaiting(const QSqlDatabase& db, int maxEntries,
                                              qint64 maxBytes, QString* error);

// The archive has committed every entry up to this number: they are marked delivered and their
// copies of results dropped (the rows themselves are still in the file).
bool MarkDelivered(const QSqlDatabase& db, qint64 upTo, const QDateTime& when, QString* error);

// The archive holds this file's entries only up to this number (it was restored from an older
// backup): the later ones wait again.
bool SendAgainAfter(const QSqlDatabase& db, qint64 archiveHolds, QString* error);

} // namespace Outbox
