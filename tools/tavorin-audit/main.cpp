// tavorin-audit: checks the hash chains of the audit trails of kit.mdb and Results.mdb and
// prints the trails as CSV. Opens the files read-only and never changes them.

#include "AuditReader.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTextStream>

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

const char* Usage =
    "Usage:\n"
    "  tavorin-audit verify [FOLDER | FILE...]\n"
    "  tavorin-audit csv [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--user NAME] [--action ACTION]\n"
    "                    [FOLDER | FILE...]\n"
    "\n"
    "FOLDER is the program folder (default: the current one); its kit.mdb and Results.mdb are\n"
    "read. verify checks each file's chain and names the first broken entry, and that the trail\n"
    "accounts for the results beside it (each stored result has its entry, each deleted one its\n"
    "deletion); exit status 0 when every chain is intact and accounts for its results, 1 when\n"
    "one does not, 2 when a file cannot be read.\n"
    "csv prints the entries of both files in time order; --from and --to are local dates\n"
    "(inclusive), --user and --action match exactly and may be given more than once.\n";

// Quotes a field only when it holds a comma, a double quote or a line break, and doubles each
// inner quote, so a"b,c becomes "a""b,c"; any other value is written as it is.
QString CsvField(const QString& value) {
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') &&
        !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Each folder argument gives its kit.mdb and Results.mdb, and any other argument is taken as a
// file path without checking that it exists. With no arguments the two files of the current folder
// are read, so `verify a.mdb` reads only a.mdb.
QStringList Files(const QStringList& arguments) {
    QStringList paths;
    for (const QString& argument : arguments) {
        if (QFileInfo(argument).isDir()) {
            const QDir folder(argument);
            paths << folder.filePath(QStringLiteral("kit.mdb"))
                  << folder.filePath(QStringLiteral("Results.mdb"));
        } else {
            paths << argument;
        }
    }
    if (paths.isEmpty())
        paths << QStringLiteral("kit.mdb") << QStringLiteral("Results.mdb");
    return paths;
}

// "1 výsledek", "3 výsledky", "5 výsledků": the number with the Czech form for it.
QString Counted(qint64 count, const std::array<QString, 3>& forms) {
    // 1 takes forms[0], 2 to 4 take forms[1], and every other count (0, 5, 11, 21…) takes
    // forms[2]; for example, 3 gives "3 " followed by forms[1].
    const QString& form = count == 1 ? forms[0] : count >= 2 && count <= 4 ? forms[1] : forms[2];
    return QString::number(count) + u' ' + form;
}

// The verdict keeps only the first few IDs, so an ellipsis is appended when count exceeds the
// number listed; two IDs with a count of 7 give "a, b, …".
QString Listed(const QStringList& ids, qint64 count) {
    return ids.join(QStringLiteral(", ")) +
           (count > ids.size() ? QStringLiteral(", …") : QString());
}

// Each file is checked on its own, and a failure never stops the loop. The status never drops
// back: 2 (unreadable file) overrides everything, and 1 (broken or unaccounted chain) is set only
// while the status is still 0, so a later mismatch cannot hide an earlier read failure.
int Verify(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    int status = 0;
    for (const QString& path : Files(arguments)) {
        AuditReader reader;
        QString error;
        std::optional<AuditReader::Verdict> verdict;
        // A failed open leaves verdict empty, and verify may also return nothing; both cases
        // report the text left in error.
        if (reader.open(path, &error))
            verdict = reader.verify(&error);
        if (!verdict) {
            err << path << ": nelze přečíst auditní stopu: " << error << "\n";
            status = 2;
            continue;
        }
        // lastHash is empty when the trail has no entries, and is then printed as "-".
        if (verdict->intact && verdict->accounted()) {
            out << path << ": OK, " << verdict->entries << " záznamů, poslední otisk "
                << (verdict->lastHash.isEmpty() ? QStringLiteral("-") : verdict->lastHash) << "\n";
        } else if (verdict->intact) {
            // The chain holds, but it does not account for the results beside it: entries were
            // removed from its end (or all of them), or rows were added or deleted around it.
            QStringList findings;
            // At least one of the two findings is added here, because accounted() is false only
            // when one of the counters is nonzero.
            if (verdict->withoutEntry > 0)
                findings << Counted(verdict->withoutEntry,
                                    {QStringLiteral("uložený výsledek nemá"),
                                     QStringLiteral("uložené výsledky nemají"),
                                     QStringLiteral("uložených výsledků nemá")}) +
                                QStringLiteral(" záznam o uložení v auditní stopě (ID ") +
                                Listed(verdict->withoutEntryIds, verdict->withoutEntry) + u')';
            if (verdict->goneWithoutEntry > 0)
                findings << Counted(verdict->goneWithoutEntry,
                                    {QStringLiteral("výsledek uložený podle auditní stopy chybí"),
                                     QStringLiteral("výsledky uložené podle auditní stopy chybí"),
                                     QStringLiteral("výsledků uložených podle auditní stopy "
                                                    "chybí")}) +
                                QStringLiteral(" bez záznamu o zrušení (ID ") +
                                Listed(verdict->goneWithoutEntryIds, verdict->goneWithoutEntry) +
                                u')';
            out << path << ": NESOUHLASÍ S VÝSLEDKY: " << findings.join(QStringLiteral("; "))
                << "; " << verdict->entries << " záznamů\n";
            if (status == 0)
                status = 1;
        } else {
            // brokenAt is the Poradi of the first entry that fails, and reason is the reader's
            // explanation for it.
            out << path << ": PORUŠENO u záznamu č. " << verdict->brokenAt << " ("
                << verdict->reason << "), " << verdict->entries << " záznamů\n";
            if (status == 0)
                status = 1;
        }
    }
    return status;
}

// Options may appear anywhere among the file arguments; anything that is not an option goes to
// Files. Entries are filtered while reading, then the entries of all files are merged, sorted and
// printed together.
int Csv(QStringList arguments, QTextStream& out, QTextStream& err) {
    QDate from, to;
    QStringList users, actions, rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Takes the next argument as the option's value and moves i past it. A trailing option
        // without a value gets an empty string, so a bare --user or --action then matches only
        // entries whose field is empty.
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                return {};
            return arguments[++i];
        };
        if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
            // An empty or malformed date stops here with status 2, before any file is read.
            const QDate date = QDate::fromString(value(), Qt::ISODate);
            if (!date.isValid()) {
                err << a << " očekává datum YYYY-MM-DD\n";
                return 2;
            }
            (a == QLatin1String("--from") ? from : to) = date;
        } else if (a == QLatin1String("--user")) {
            users << value();
        } else if (a == QLatin1String("--action")) {
            actions << value();
        } else {
            rest << a;
        }
    }
    // Keeps the file name beside each entry, so that merged rows from both files still show their
    // source.
    struct Row {
        QString file;
        AuditChain::Entry entry;
    };
    std::vector<Row> rows;
    int status = 0;
    for (const QString& path : Files(rest)) {
        AuditReader reader;
        QString error;
        const QString file = QFileInfo(path).fileName();
        // forEach runs only after a successful open. Either failure sets status 2, but the
        // remaining files are still read and the CSV is still printed.
        const bool read =
            reader.open(path, &error) &&
            reader.forEach(
                [&](const AuditChain::Entry& entry) {
                    // The day comes from the first ten characters of the local time, so --from and
                    // --to bound whole local days, both inclusive.
                    const QDate day = QDate::fromString(entry.local.left(10), Qt::ISODate);
                    // Each filter applies only when it is set. Repeated --user or --action values
                    // are alternatives, and each must match exactly.
                    if ((from.isValid() && day < from) || (to.isValid() && day > to) ||
                        (!users.isEmpty() && !users.contains(entry.user)) ||
                        (!actions.isEmpty() && !actions.contains(entry.action)))
                        return;
                    rows.push_back({file, entry});
                },
                &error);
        if (!read) {
            err << path << ": nelze přečíst auditní stopu: " << error << "\n";
            status = 2;
        }
    }
    // Compares the UTC timestamps as text. stable_sort keeps equal times in the order they were
    // read: file by file, and in Poradi order within each file.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.entry.utc < b.entry.utc; });
    // The header and every row end with CRLF, and the column names follow the order in which the
    // fields are written below.
    out << "Soubor,Poradi,Cas_UTC,Cas_Mistni,Uzivatel,Akce,Objekt,Podrobnosti,Otisk\r\n";
    for (const Row& row : rows) {
        const AuditChain::Entry& e = row.entry;
        out << CsvField(row.file) << ',' << e.number << ',' << CsvField(e.utc) << ','
            << CsvField(e.local) << ',' << CsvField(e.user) << ',' << CsvField(e.action) << ','
            << CsvField(e.object) << ',' << CsvField(e.details) << ',' << CsvField(e.hash)
            << "\r\n";
    }
    // Returns only 0 or 2, since csv checks nothing beyond reading.
    return status;
}

} // namespace

// The first argument selects the command; the remaining arguments go to Verify or Csv.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty() || arguments[0] == QLatin1String("--help") ||
        arguments[0] == QLatin1String("-h")) {
        out << Usage;
        // Running with no arguments prints the usage and exits with 2, while an explicit --help or
        // -h exits with 0.
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("verify"))
        return Verify(arguments, out, err);
    if (command == QLatin1String("csv"))
        return Csv(arguments, out, err);
    // An unknown command prints the usage to stderr and exits with 2.
    err << Usage;
    return 2;
}
