/*
 * Reads the user table and the nuclide table from text files into records, with at most one
 * problem sentence per table. Each Read function checks that its file exists and can be read, then
 * hands the lines to the matching Parse function. Parse fills records up to the ShellState limits
 * and keeps whatever whole records it found.
 */
#include "shell/DataTables.h"

#include "core/NumberText.h"
#include "core/TextFile.h"

#include <QFileInfo>

namespace DataTables {

UserTable ReadUserTable(const QString& path) {
    UserTable table;
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path))
        return table; // no users: nobody can log in
    // present is set before reading, so a file that exists but cannot be read still counts as
    // present.
    table.present = true;
    const TextFile::ReadResult file = TextFile::ReadLines(path);
    if (!file.ok) {
        table.problem = QStringLiteral("Soubor %1 nelze přečíst (%2). Nikdo se nemůže přihlásit.")
                            .arg(name, file.error);
        return table;
    }
    return ParseUserTable(file.lines, name);
}

UserTable ParseUserTable(const QStringList& lines, const QString& name) {
    UserTable table;
    table.present = true;
    // Line 1 is a header; then a name line and a rights line per user.
    const int pairLines = lines.size() > 0 ? int(lines.size()) - 1 : 0;
    const int pairs = pairLines / 2;
    for (int k = 0; k < pairs && k < ShellState::MaxUsers; ++k) {
        UserRecord user;
        user.Name = lines[1 + 2 * k];
        // Rights are cut or padded with spaces to exactly four characters, so "1" becomes "1   "
        // and positions 1..4 always exist.
        user.Rights = lines[2 + 2 * k].left(4).leftJustified(4, u' ');
        table.users.push_back(user);
    }
    // A count over the limit is the one reported, even when the last line is also odd.
    if (pairs > ShellState::MaxUsers) {
        table.problem =
            QStringLiteral("Soubor %1 obsahuje více než %2 uživatelů; načteno prvních %2.")
                .arg(name)
                .arg(ShellState::MaxUsers);
    } else if (pairLines % 2 != 0) {
        table.problem =
            QStringLiteral(
                "Soubor %1 končí jménem uživatele bez řádku práv; tento uživatel nebyl načten.")
                .arg(name);
    }
    return table;
}

NuclideTable ReadNuclideTable(const QString& path) {
    NuclideTable table;
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path)) {
        table.problem =
            QStringLiteral("Soubor %1 nebyl nalezen. Tabulka nuklidů je prázdná.").arg(name);
        return table;
    }
    const TextFile::ReadResult file = TextFile::ReadLines(path);
    if (!file.ok) {
        table.problem = QStringLiteral("Soubor %1 nelze přečíst (%2). Tabulka nuklidů je prázdná.")
                            .arg(name, file.error);
        return table;
    }
    return ParseNuclideTable(file.lines, name);
}

NuclideTable ParseNuclideTable(const QStringList& lines, const QString& name) {
    NuclideTable table;
    // Each nuclide takes four lines: code, name, low energy, high energy. Example: 10 lines give 2
    // records and an incomplete third.
    const int records = int(lines.size()) / 4;
    for (int r = 0; r < records && r < ShellState::MaxNuclides; ++r) {
        NuclideRecord nuclide;
        // The code is the leading number of its line, rounded half to even and then narrowed to
        // int16_t.
        nuclide.Code = int16_t(NumberText::RoundHalfEven(NumberText::LeadingNumber(lines[4 * r])));
        nuclide.Name = lines[4 * r + 1];
        nuclide.EnergyLow = NumberText::DecimalTextToNumber(lines[4 * r + 2]);
        nuclide.EnergyHigh = NumberText::DecimalTextToNumber(lines[4 * r + 3]);
        table.nuclides.push_back(nuclide);
    }
    if (records > ShellState::MaxNuclides) {
        table.problem =
            QStringLiteral("Soubor %1 obsahuje více než %2 nuklidů; načteno prvních %2.")
                .arg(name)
                .arg(ShellState::MaxNuclides);
    } else if (lines.size() % 4 != 0) {
        table.problem = QStringLiteral("Soubor %1 končí neúplným záznamem nuklidu (záznam %2); "
                                       "tento záznam nebyl načten.")
                            .arg(name)
                            .arg(records + 1);
    } else if (records == 0) {
        // This branch is reached only for an empty line list, since one to three lines would
        // already have been reported as incomplete.
        table.problem = QStringLiteral("Soubor %1 neobsahuje žádný nuklid.").arg(name);
    }
    return table;
}

} // namespace DataTables
