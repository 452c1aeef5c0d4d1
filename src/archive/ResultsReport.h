#pragma once

#include "records/CheckTable.h"
#include "records/StoredSpectra.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class Database;
class ReportPainter;
struct Services;

// The printed results report: the rows of the results list exactly as the list shows them, on
// landscape pages of 18 rows, with each row's test evaluated again from its rates.
namespace ResultsReport {

constexpr int RowsPerPage = 18;

// What is kept beside a stored row: the counts it was computed from (the report prints the
// counting uncertainty of its result) and the day's daily check it was measured with (a result
// measured without a passed one is marked).
struct RowExtras {
    std::vector<StoredCount> counts;
    std::optional<ResultCheck> check;
};

// The list as the report reads it: the number of data rows and the cells of one (grid row
// 1..count), in the table's column order; what is kept beside a row, where the list can say.
struct Rows {
    int count = 0;
    std::function<QStringList(int gridRow)> cells;
    // Rows of the shared archive: the station each was stored at, printed under the user, and
    // whether it was deleted there ("zrušeno", in red). None for this station's own list.
    struct Origin {
        QString station;
        bool deleted = false;
    };
    std::function<Origin(int gridRow)> origin;
    std::function<RowExtras(int gridRow)> extras;
};

// The counts and the daily check kept beside a row of Result (its SQLite row) in Results.mdb;
// nothing for a row stored without them, or one that cannot be read.
RowExtras StoredExtras(const Database& data2, int64_t rowKey);

// PrintResultsReport: an empty list (no data row, or only the placeholder row) shows
// "Nejsou žádná data k tisku !" on the status line and prints nothing. A failed step is
// reported as "Chyba : ..." and the report goes on. Returns true when pages were drawn.
bool PrintResultsReport(Services& services, ReportPainter& painter, const Rows& rows);

} // namespace ResultsReport
