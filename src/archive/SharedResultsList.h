#pragma once

#include "archive/SharedResults.h"
#include "archive/SharedResultsModel.h"

#include <QObject>

#include <functional>
#include <memory>

struct Services;

// The results list while it shows the shared archive ("Všechna pracoviště"), without widgets:
// the selection read off the screen's thread, the row picked into CurrentResult, "Info" (the
// result window of the row with the counts read from the archive, shown and recomputed as those
// of this station's own results), "Zruš" refused (the archive is only read here) and the rows for
// the report. Nothing here writes to the archive or to this station's files.
class SharedResultsList {
public:
    // The result window of CurrentResult for its method code, with the counts behind it as read
    // from the archive (or why they could not be read) and the station that stored it.
    using ShowArchived =
        std::function<void(int code, const SharedResults::Answer<std::vector<StoredCount>>& counts,
                           const QString& station)>;

    SharedResultsList(Services& services, SharedResults& source, ShowArchived show);
    ~SharedResultsList();

    // The results of every station that the query selects (the same selections as this
    // station's list); done says whether the archive answered (the list shows them) or why not.
    void Load(const ResultsQuery& query, SharedResultsModel::Done done);
    // An answer still to come is dropped.
    void Cancel();

    void CellClicked(int gridRow, int column);
    // The row's result into CurrentResult (nothing when the row is not read yet); a row deleted
    // at its station says so on the status line, by whom and when.
    void Pick(int gridRow);
    // Told true while the list waits for the archive (the screen's events run meanwhile), and
    // false when the answer has come.
    using Waiting = std::function<void(bool waiting)>;

    // "Info": the counts of the current row read from the archive, then its result window; the
    // row is painted orange meanwhile.
    void Info(const Waiting& waiting = {});
    // "Zruš": refused with the reason; the archive keeps every result.
    void Delete();
    // Every row of the selection read for the report (the screen's events run meanwhile); false,
    // after telling the worker why, when they could not be read.
    bool ReadAll(const Waiting& waiting = {});

    SharedResultsModel& grid() { return *grid_; }
    const SharedResultsModel& grid() const { return *grid_; }
    SharedResults& source() { return source_; }
    int currentRow() const { return currentRow_; }
    int currentColumn() const { return currentColumn_; }
    void setCurrentCell(int gridRow, int column);

    // What the status line says of a row deleted at its station.
    static QString DeletedText(const SharedResults::Row& row);

private:
    Services& services_;
    SharedResults& source_;
    ShowArchived show_;
    QObject context_; // the answers' receiver: none arrive once the list is gone
    std::unique_ptr<SharedResultsModel> grid_;
    int currentRow_ = 1;
    int currentColumn_ = 1;
};
