#pragma once

#include "records/CheckTable.h"
#include "records/StoredSpectra.h"

#include <QString>

#include <optional>
#include <vector>

struct ResultRecord;

// Where the measurement puts its result rows (ResultStore: the table Result of Data2).
class ResultStorage {
public:
    virtual ~ResultStorage() = default;

    // Stores the row and sets its ID, with the counts the row was computed from (their spectra
    // keyed by the new ID) in the same transaction. With alreadyTried (a repeated attempt after
    // a failure), a row with the same time, user, kit and method that did reach the table is
    // taken as this one, so a result is never stored twice. On failure the error text is set.
    virtual bool Store(ResultRecord& row, const std::vector<StoredCount>& counts, bool alreadyTried,
                       QString* error) = 0;
    bool Store(ResultRecord& row, bool alreadyTried, QString* error) {
        return Store(row, {}, alreadyTried, error);
    }
    // The same, with what the measurement knew of the day's daily check of the detector, kept
    // with the row (a storage that keeps no checks drops it).
    virtual bool Store(ResultRecord& row, const std::vector<StoredCount>& counts,
                       const std::optional<ResultCheck>& check, bool alreadyTried, QString* error) {
        (void)check;
        return Store(row, counts, alreadyTried, error);
    }
    // The counts stored with the result of that ID (empty when it has none); nothing when they
    // cannot be read.
    virtual std::optional<std::vector<StoredCount>> Counts(int32_t /*id*/, QString* /*error*/) {
        return std::vector<StoredCount>{};
    }
    // The daily check kept with the row (its ID and time of measurement); nothing inside for a
    // result kept without one, nothing at all when it cannot be read.
    virtual std::optional<std::optional<ResultCheck>> CheckOf(const ResultRecord& /*row*/,
                                                              QString* /*error*/) {
        return std::optional<ResultCheck>();
    }
};
