#pragma once

#include "core/AppState.h"

#include <QString>
#include <vector>

// Readers of the user table uzivatel.txt and the nuclide table NUKLIDY.DAT.
// Neither ever reads past what the file holds: a short or overlong file yields what could be
// read, and `problem` names the file and the fault in one Czech sentence for the worker.
namespace DataTables {

struct UserTable {
    std::vector<UserRecord> users;
    bool present = false; // the file exists
    QString problem;      // empty when the file was read whole
};

struct NuclideTable {
    std::vector<NuclideRecord> nuclides;
    QString problem;
};

UserTable ReadUserTable(const QString& path);
NuclideTable ReadNuclideTable(const QString& path);

// The same from the lines of a file that was read; fileName names it in `problem`.
UserTable ParseUserTable(const QStringList& lines, const QString& fileName);
NuclideTable ParseNuclideTable(const QStringList& lines, const QString& fileName);

} // namespace DataTables
