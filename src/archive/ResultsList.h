#pragma once

#include "archive/ResultsGridModel.h"
#include "archive/ResultsQuery.h"
#include "records/AuditTrail.h"

#include <QDateTime>

#include <functional>
#include <memory>

class Database;
struct Services;

// The results list of the panel Vys_list without widgets: the selection shown in Grid_v, the row
// picked into CurrentResult, "Info", "Zruš" and the rows the report prints. Every statement runs
// on the program's one connection to the results database (Data2).
class ResultsList {
public:
    // ShowStoredResult of the result windows: CurrentResult in the window of a method code.
    using ShowStoredResult = std::function<void(int code)>;

    ResultsList(Services& services, Database& data2, ShowStoredResult showStored);
    ~ResultsList();

    // LoadResultsList: mode 0 the whole table in time order; mode 1 from 00:00:00 of the day of
    // from up to to, of the kits given, in the order given. A failure is shown in a message box
    // and the list stays as it was.
    bool LoadResultsList(int mode, const QDateTime& from, const QDateTime& to,
                         const QStringList& kits = {},
                         ResultsQuery::Order order = ResultsQuery::Order::ByDatum);
    // "Výsledky měření": today's results in order of ID.
    bool LoadToday();

    // A click on a cell: the current cell, and the row's result into CurrentResult.
    void CellClicked(int gridRow, int column);
    void Pick(int gridRow);
    // "Info": the current row painted orange while its result is shown, then light green again.
    void Info();
    // "Zruš": asks, deletes the result of the current row (with its spectra, and an entry in the
    // audit trail that keeps its values, in one transaction) and refreshes the list.
    void Delete();

    ResultsGridModel& grid() { return *grid_; }
    const ResultsGridModel& grid() const { return *grid_; }
    int currentRow() const { return currentRow_; }
    int currentColumn() const { return currentColumn_; }
    void setCurrentCell(int gridRow, int column);

private:
    bool ReadRow(qint64 key, const QString& id);
    bool DeleteRow(qint64 key, QString* error);

    Services& services_;
    Database& data2_;
    AuditTrail audit_; // Results.mdb's trail: a deletion leaves the deleted row's values
    ShowStoredResult showStored_;
    std::unique_ptr<ResultsGridModel> grid_;
    int currentRow_ = 1;
    int currentColumn_ = 1;
};
