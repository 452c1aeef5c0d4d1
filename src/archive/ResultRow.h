#pragma once

#include <QString>
#include <QVariant>

#include <functional>

struct ResultRecord;

// A stored row of the table Result, wherever it was kept (Results.mdb, or the shared archive,
// whose values are typed as SQLite gives them), as the result windows take it.
namespace ResultRow {

// The value of a column by its name in Result ("ID", "Datum_Mereni", ... "Horn_3").
using Value = std::function<QVariant(const char* column)>;

// Fills the record from the row. A field whose value cannot be taken (a null in an older row)
// keeps what it held; a row whose ID is not a usable number (a text, beyond the column's range)
// gets ID 0, so no spectra are looked up for it.
void Take(const Value& value, ResultRecord& record);

} // namespace ResultRow
