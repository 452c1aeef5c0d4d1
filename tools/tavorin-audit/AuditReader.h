#pragma once

#include "records/AuditChain.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The table Audit of one database file, read through SQLite opened read-only: nothing of the
// file (nor its -wal) is ever changed, and the program may keep running meanwhile.
class AuditReader {
public:
    ~AuditReader();

    bool open(const QString& path, QString* error);
    // Every entry in order of Poradi; false (with the error) when the table cannot be read.
    bool forEach(const std::function<void(const AuditChain::Entry&)>& visit, QString* error);

    struct Verdict {
        qint64 entries = 0;
        bool intact = true;
        qint64 brokenAt = 0; // Poradi of the first entry that breaks the chain
        QString reason;
        QString lastHash;
        // A file with results: whether the trail accounts for its rows. Every stored result
        // needs its entry (unless it was stored before the trail began), every result the trail
        // stored and did not delete its row.
        bool holdsResults = false;
        qint64 withoutEntry = 0;     // rows stored since the trail began that it does not record
        QStringList withoutEntryIds; // the first few of them
        qint64 goneWithoutEntry = 0; // results the trail stored whose rows are gone unrecorded
        QStringList goneWithoutEntryIds;
        bool accounted() const { return withoutEntry == 0 && goneWithoutEntry == 0; }
    };
    std::optional<Verdict> verify(QString* error);

private:
    bool checkChain(Verdict& verdict, class ResultLedger& ledger, QString* error);
    bool checkResults(Verdict& verdict, class ResultLedger& ledger, QString* error);

    struct sqlite3* db_ = nullptr;
};
