#pragma once

#include "measurement/ResultStorage.h"

class Database;

// Appends result rows to the table Result of the results database (Data2). The new ID (the
// largest in the table + 1, whatever the results list shows) and the row are written in one
// transaction, so two rows never share an ID and a failed store leaves the table as it was.
class ResultStore final : public ResultStorage {
public:
    explicit ResultStore(Database& data2) : data2_(data2) {}

    bool Store(ResultRecord& row, bool alreadyTried, QString* error) override;

private:
    Database& data2_;
};
