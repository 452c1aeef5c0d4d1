#pragma once

#include <QStringList>

#include <functional>

class ReportPainter;
struct Services;

// The printed results report: the rows of the results list exactly as the list shows them, on
// landscape pages of 18 rows, with each row's test evaluated again from its rates.
namespace ResultsReport {

constexpr int RowsPerPage = 18;

// The list as the report reads it: the number of data rows and the cells of one (grid row
// 1..count), in the table's column order.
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
};

// PrintResultsReport: an empty list (no data row, or only the placeholder row) shows
// "Nejsou žádná data k tisku !" on the status line and prints nothing. A failed step is
// reported as "Chyba : ..." and the report goes on. Returns true when pages were drawn.
bool PrintResultsReport(Services& services, ReportPainter& painter, const Rows& rows);

} // namespace ResultsReport
