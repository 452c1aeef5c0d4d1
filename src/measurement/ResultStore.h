#pragma once

#include "measurement/ResultStorage.h"

class AuditTrail;
class QJsonObject;
class Database;

// Appends result rows to the table Result of the results database (Data2). The new ID (the
// largest usable ID in the table + 1, whatever the results list shows; RecordIds), the row, its
// counts' spectra and its entry in the audit trail are written in one transaction, so two rows
// never share an ID and a failed store leaves the file as it was.
class ResultStore final : public ResultStorage {
public:
    explicit ResultStore(Database& data2, AuditTrail* audit = nullptr)
        : data2_(data2), audit_(audit) {}

    using ResultStorage::Store;
    bool Store(ResultRecord& row, const std::vector<StoredCount>& counts, bool alreadyTried,
               QString* error) override;
    bool Store(ResultRecord& row, const std::vector<StoredCount>& counts,
               const std::optional<ResultCheck>& check, bool alreadyTried, QString* error) override;

    std::optional<std::vector<StoredCount>> Counts(int32_t id, QString* error) override;
    std::optional<std::optional<ResultCheck>> CheckOf(const ResultRecord& row,
                                                      QString* error) override;

    // A result's check as the trail records it: the check's ID, its status and whether the
    // worker went on without a passed one.
    static QJsonObject CheckValues(const ResultCheck& check);

    // The row's columns and values as the trail records them.
    static QJsonObject Values(const ResultRecord& row);

private:
    Database& data2_;
    AuditTrail* audit_;
};
