#pragma once

#include "archive/ResultsQuery.h"
#include "core/AppState.h"
#include "measurement/PurityComputation.h"
#include "records/CheckTable.h"
#include "records/StoredSpectra.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

// Results of one selection of the results list in open formats: CSV for a spreadsheet (";",
// decimal comma, UTF-8 with a BOM, CR LF: what Czech spreadsheet programs open without asking)
// and JSON for a LIMS (every stored column as stored, and what the program computes from it).
// The shares, the deciding value and the verdict come from PurityComputation::Evaluate, the
// same evaluation the result windows show.
namespace ResultsExport {

inline const QString FolderName = QStringLiteral("EXPORT");

// One row of the table Result: every column in table order as stored (a null stays null), and
// the same row as the program's record (a null read as 0) for the evaluation.
struct StoredResult {
    QVariantList columns;
    ResultRecord record;
    std::vector<StoredCount> counts;  // kept with the row; none for a row stored without them
    std::optional<ResultCheck> check; // the day's daily check the row was measured with
};

// Reads the rows of the selection in its order, one at a time (the whole archive may be
// exported, so rows are never all held at once). False, with the engine's text, when the table
// cannot be read.
bool ForEachResult(const QSqlDatabase& db, const ResultsQuery& query,
                   const std::function<void(const StoredResult&)>& visit, QString* error);

// What the program computes from a stored row.
struct Computed {
    QString methodName;
    QString decidingName; // "Radiochemická čistota", "RCP" ...
    PurityComputation::Evaluation evaluation;
    QStringList secondaryNames; // in the order of evaluation.secondary
    // Counting uncertainty (k = 2) of the deciding value (per cent) from the counts kept with
    // the row; written as empty (CSV) and null (JSON) for a row stored without them.
    std::optional<double> uncertainty;
};
Computed Compute(const ResultRecord& record, const std::vector<StoredCount>& counts = {});

// The verdict as a word for machines: VYHOVUJE, NEVYHOVUJE, NELZE_VYHODNOTIT.
QString VerdictCode(PurityComputation::Verdict verdict);

// CSV: the BOM and the header line; then one line per result.
QByteArray CsvHeader();
QByteArray CsvLine(const StoredResult& result);

// A value as a Czech spreadsheet reads a number: decimal comma, no exponent, the shortest text
// that gives the single back.
QString CsvNumber(float value);

// JSON: the document is written in pieces so that it never has to be held whole.
struct JsonContext {
    QDateTime created;
    QString program;    // "Tavorin_2k 1.0.0"
    ResultsQuery query; // the selection, as the document records it
};
QByteArray JsonHead(const JsonContext& context);
QByteArray JsonResult(const StoredResult& result, bool first);
QByteArray JsonTail(int count);

// "Vysledky_2026-03-14_09-30-00" for a time.
QString BaseName(const QDateTime& when);

struct Written {
    bool ok = false;
    int count = 0;
    QString csvPath;
    QString jsonPath;
    QString error; // in Czech, naming the file
};
// Both files of the selection into the folder (created when missing) as baseName.csv and
// baseName.json, each replaced atomically: it appears whole or not at all.
Written WriteFiles(const QSqlDatabase& db, const ResultsQuery& query, const QString& folder,
                   const QString& baseName, const JsonContext& context);

} // namespace ResultsExport
