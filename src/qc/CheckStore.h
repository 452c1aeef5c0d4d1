#pragma once

#include "qc/QcSettings.h"
#include "records/CheckTable.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AuditTrail;
class Database;
class QJsonObject;

// The record of the detector's checks in Results.mdb (tables Kontrola and Kontrola_Spektrum),
// on the file's one connection (Data2). A check, its counts and its entry in the audit trail are
// written in one transaction: stored together or not at all.
class CheckStore {
public:
    // How many days the trend looks back.
    static constexpr int TrendDays = 90;

    explicit CheckStore(Database& data2, AuditTrail* audit = nullptr)
        : data2_(data2), audit_(audit) {}

    // The new row's ID; nothing on failure, with the reason in the worker's words.
    std::optional<int64_t> Store(const CheckRow& row, const std::vector<CheckCount>& counts,
                                 QString* error = nullptr);

    // The daily checks of the `days` days up to `now` (the trend), oldest first.
    std::optional<std::vector<CheckRow>> Recent(const QDateTime& now, int days = TrendDays,
                                                QString* error = nullptr);
    // Every check of a calendar month (the monthly report), oldest first.
    std::optional<std::vector<CheckRow>> Month(int year, int month, QString* error = nullptr);
    // The counts a check was computed from.
    std::optional<std::vector<CheckCount>> Counts(int64_t checkId, QString* error = nullptr);

    // Today's daily check as a kit measurement asks about it: the last one of the day decides.
    // A check that could not be judged (no reference) has not passed. A file that cannot be read
    // gives Missing with the reason.
    struct Today {
        enum class Status { Passed, Failed, Missing };
        Status status = Status::Missing;
        std::optional<CheckRow> check;
        QString error;
    };
    Today TodaysCheck(const QDateTime& now);

    // The trail's entry of "Nastavit referenci" (KONTROLA.CFG holds the reference itself).
    bool RecordReference(const QcReference& reference, QString* error = nullptr);

    // A check's values as the trail records them.
    static QJsonObject Values(const CheckRow& row);

private:
    std::optional<std::vector<CheckRow>> Between(const QDateTime& from, const QDateTime& to,
                                                 std::optional<CheckKind> kind, QString* error);

    Database& data2_;
    AuditTrail* audit_;
};
