#pragma once

#include <QString>

struct ResultRecord;

// Where the measurement puts its result rows (ResultStore: the table Result of Data2).
class ResultStorage {
public:
    virtual ~ResultStorage() = default;

    // Stores the row and sets its ID. With alreadyTried (a repeated attempt after a failure), a
    // row with the same time, user, kit and method that did reach the table is taken as this
    // one, so a result is never stored twice. On failure the error text is set.
    virtual bool Store(ResultRecord& row, bool alreadyTried, QString* error) = 0;
};
