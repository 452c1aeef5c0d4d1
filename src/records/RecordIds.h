#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

// The numbers (column ID) of the rows of Kit and Result. The column is a long: 1 to 2147483647.
// SQLite keeps whatever a file holds, so a row may carry an ID of another type (a text, a
// fraction) or one beyond the column's range; such a row is shown as it is, but its ID is never
// taken as a number nor counted when a new one is given.
namespace RecordIds {

inline constexpr int32_t Largest = 2147483647;

// A stored ID as a number the program can use: an integer in 1..Largest, nothing otherwise.
std::optional<int32_t> Usable(const QVariant& value);

struct NewId {
    enum class Outcome { Given, Exhausted, Failed } outcome = Outcome::Failed;
    int32_t id = 0;
    QSqlError error; // with Failed
};
// Inside the caller's write transaction: one more than the largest usable ID of the table (1 in
// a table without one), checked to be free. Exhausted when that would pass Largest.
NewId Next(const QSqlDatabase& db, const QString& table);

// "číslo ... by překročilo největší povolené 2147483647", short enough for the result prompt.
QString ExhaustedText();

} // namespace RecordIds
