#pragma once

#include "records/AuditChain.h"

#include <QString>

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
    };
    std::optional<Verdict> verify(QString* error);

private:
    struct sqlite3* db_ = nullptr;
};
