// tavorin-export: the stored results of Results.mdb (all, or a date range and kits) as CSV and
// JSON, the same files as "Export" of the results panel. Opens the file read-only and never
// changes it, so it may run while the program runs (a nightly job).

#include "core/ProgramName.h"
#include "export/ResultsExport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

// Printed to stdout for --help, and to stderr after a parse error.
const char* Usage =
    "Usage:\n"
    "  tavorin-export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--kit NAME]...\n"
    "                 [--output FOLDER] [--name NAME] [--stdout csv|json] [FOLDER | FILE]\n"
    "\n"
    "Writes the results of Results.mdb as NAME.csv (';', decimal comma, UTF-8 with BOM) and\n"
    "NAME.json into the output folder (default: EXPORT in the program folder; NAME default:\n"
    "Vysledky_<date>_<time>), each file whole or not at all, and prints their paths.\n"
    "--stdout prints one of them to the standard output instead.\n"
    "FOLDER is the program folder (default: the current one); FILE a results database.\n"
    "--from and --to are local dates (inclusive); --kit keeps the results whose kit name\n"
    "contains NAME (may be given more than once). Without them every result is exported.\n"
    "The database is opened read-only. Exit status 0 when written, 1 when a file could not be\n"
    "written, 2 when the database cannot be read or the arguments are wrong.\n";

// The parsed command line. query selects the results, output and name place the written files, and
// database is the resolved path of the results file.
struct Arguments {
    ResultsQuery query;
    QString output;
    QString name;
    QString toStdout; // "csv", "json" or empty
    QString database;
};

// Starts at index 1 because args still includes the program name. Each branch reports problems
// through error, which must be empty on entry, and the check after the branches stops at the first
// problem.
bool Parse(const QStringList& args, Arguments& a, QString* error) {
    QDate from;
    QDate to;
    QStringList kits;
    QStringList positional;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A missing value records the error and returns an empty string; the check at the end of
        // the loop then ends parsing.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                *error = arg + QStringLiteral(" bez hodnoty");
                return QString();
            }
            return args[++i];
        };
        // An earlier error, such as a missing value, is kept rather than replaced by the
        // invalid-date message.
        auto date = [&](QDate& target) {
            const QString text = value();
            target = QDate::fromString(text, Qt::ISODate);
            if (!target.isValid() && error->isEmpty())
                *error = QStringLiteral("neplatné datum: ") + text;
        };
        if (arg == QLatin1String("--from")) {
            date(from);
        } else if (arg == QLatin1String("--to")) {
            date(to);
        } else if (arg == QLatin1String("--kit")) {
            kits << value();
        } else if (arg == QLatin1String("--output")) {
            a.output = value();
        } else if (arg == QLatin1String("--name")) {
            a.name = value();
        } else if (arg == QLatin1String("--stdout")) {
            a.toStdout = value();
            // Only "csv" and "json" are accepted.
            if (a.toStdout != QLatin1String("csv") && a.toStdout != QLatin1String("json") &&
                error->isEmpty())
                *error = QStringLiteral("--stdout csv nebo --stdout json");
        } else if (arg.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("neznámá volba: ") + arg;
        } else {
            positional << arg;
        }
        if (!error->isEmpty())
            return false;
    }
    if (positional.size() > 1) {
        *error = QStringLiteral("nejvýše jedna složka nebo soubor");
        return false;
    }
    // Only '/' is checked, so --name must be a bare file name.
    if (a.name.contains(u'/')) {
        *error = QStringLiteral("--name je jméno souboru bez složky");
        return false;
    }
    // With no positional argument the current folder is used. A folder means its Results.mdb,
    // anything else is the database itself, and the default output folder is placed beside it.
    const QString place = positional.value(0, QStringLiteral("."));
    const bool isFolder = QFileInfo(place).isDir();
    a.database = isFolder ? QDir(place).filePath(QStringLiteral("Results.mdb")) : place;
    if (a.output.isEmpty())
        a.output =
            QDir(isFolder ? place : QFileInfo(place).path()).filePath(ResultsExport::FolderName);
    // Any filter switches the query to mode 1. A missing bound is replaced by a fixed far date,
    // and --to reaches 23:59:59 of its day, so the named day is included whole.
    if (from.isValid() || to.isValid() || !kits.isEmpty()) {
        a.query.mode = 1;
        a.query.from = QDateTime(from.isValid() ? from : QDate(1, 1, 1), QTime(0, 0));
        a.query.to = QDateTime(to.isValid() ? to : QDate(9999, 12, 31), QTime(23, 59, 59));
        a.query.kits = kits;
    }
    return true;
}

// The results file read-only: nothing of it (nor of its -wal) is ever changed.
bool OpenReadOnly(QSqlDatabase& db, const QString& path, QString* error) {
    // A missing file is reported plainly before any connection is tried.
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("%1: soubor neexistuje").arg(path);
        return false;
    }
    // Read-only is requested twice, through the driver option and the URI's mode=ro. The 5000 ms
    // busy timeout lets reads wait for the running program's locks instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;"
                                        "QSQLITE_BUSY_TIMEOUT=5000"));
    // The absolute path is percent-encoded, keeping only '/', so characters such as spaces, '?' or
    // '#' in a folder name cannot end the path inside the URI early.
    db.setDatabaseName(QStringLiteral("file:") +
                       QString::fromLatin1(QUrl::toPercentEncoding(info.absoluteFilePath(), "/")) +
                       QStringLiteral("?mode=ro"));
    if (!db.open()) {
        *error = QStringLiteral("%1: %2").arg(path, db.lastError().text());
        return false;
    }
    return true;
}

// --help anywhere in the arguments wins over everything else. The connection lives in an inner
// block so that the QSqlDatabase handle is destroyed before removeDatabase removes the named
// connection.
int Run(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out << Usage;
        return 0;
    }
    Arguments a;
    QString error;
    if (!Parse(args, a, &error)) {
        err << "tavorin-export: " << error << "\n\n" << Usage;
        return 2;
    }
    // One timestamp feeds both the JSON context and the default file name, so the two agree.
    const QDateTime now = QDateTime::currentDateTime();
    const ResultsExport::JsonContext context{now, ProgramName(false), a.query};
    int status = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("export"));
        if (!OpenReadOnly(db, a.database, &error)) {
            err << "tavorin-export: nelze otevřít databázi: " << error << "\n";
            status = 2;
        } else if (!a.toStdout.isEmpty()) {
            // Writes bytes directly to stdout through QFile, bypassing the out text stream.
            QFile stdOut;
            stdOut.open(stdout, QIODevice::WriteOnly);
            const bool csv = a.toStdout == QLatin1String("csv");
            int count = 0;
            // The CSV header or JSON head is written first, then one piece per result; count == 0
            // tells JsonResult that the result is the first one.
            stdOut.write(csv ? ResultsExport::CsvHeader() : ResultsExport::JsonHead(context));
            const bool read = ResultsExport::ForEachResult(
                db, a.query,
                [&](const ResultsExport::StoredResult& result) {
                    stdOut.write(csv ? ResultsExport::CsvLine(result)
                                     : ResultsExport::JsonResult(result, count == 0));
                    ++count;
                },
                &error);
            // JSON is closed with its tail even when reading fails partway; the output written so
            // far stays, and the status becomes 2.
            if (!csv)
                stdOut.write(ResultsExport::JsonTail(count));
            stdOut.flush();
            if (!read) {
                err << "tavorin-export: výsledky nelze přečíst: " << error << "\n";
                status = 2;
            }
        } else {
            // The default name is derived from the shared timestamp.
            const QString name = a.name.isEmpty() ? ResultsExport::BaseName(now) : a.name;
            const ResultsExport::Written written =
                ResultsExport::WriteFiles(db, a.query, a.output, name, context);
            // Both paths go to stdout, one per line, while the count goes to stderr, so a script
            // can capture just the paths.
            if (written.ok) {
                out << written.csvPath << "\n" << written.jsonPath << "\n";
                err << "tavorin-export: " << written.count << " výsledků\n";
            } else {
                err << "tavorin-export: " << written.error << "\n";
                status = 1;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("export"));
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Run receives the full argument list, whose first element Parse skips. Both text streams are
    // then flushed before returning the status.
    const int status = Run(QCoreApplication::arguments(), out, err);
    out.flush();
    err.flush();
    return status;
}
