/*
 * Copies one stored Result row, read through a lookup that gives a column's value by name, into a
 * ResultRecord. Each value is converted to the type of the field it fills, and a null leaves that
 * field as it was.
 */
#include "archive/ResultRow.h"

#include "core/AppState.h"
#include "records/Database.h"
#include "records/RecordIds.h"

#include <type_traits>

namespace ResultRow {

void Take(const Value& value, ResultRecord& r) {
    // Skips a null so the field keeps its earlier value. The conversion is picked at compile time
    // from the field's type: a float comes through double, an int32_t through long long, and any
    // other field is taken as text.
    auto take = [&value](const char* column, auto& field) {
        const QVariant v = value(column);
        if (v.isNull())
            return;
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, float>)
            field = float(v.toDouble());
        else if constexpr (std::is_same_v<Field, int32_t>)
            field = int32_t(v.toLongLong());
        else
            field = v.toString();
    };
    // An ID that RecordIds::Usable rejects becomes 0.
    r.ID = RecordIds::Usable(value("ID")).value_or(0);
    const QVariant when = value("Datum_Mereni");
    if (!when.isNull()) {
        // A date text that does not parse leaves Datum_Mereni as it was.
        const QDateTime parsed = Database::DateTimeFromText(when.toString());
        if (parsed.isValid())
            r.Datum_Mereni = parsed;
    }
    take("Uzivatel_M", r.Uzivatel_M);
    take("Nazev_Kitu", r.Nazev_Kitu);
    take("Metoda", r.Metoda);
    take("Nuklid", r.Nuklid);
    take("Spod_1", r.Spod_1);
    take("Horn_1", r.Horn_1);
    take("Spod_2", r.Spod_2);
    take("Horn_2", r.Horn_2);
    take("Spod_3", r.Spod_3);
    take("Horn_3", r.Horn_3);
    take("Cistota", r.Cistota);
    take("Necistota", r.Necistota);
    take("Par_1", r.Par_1);
    take("Par_2", r.Par_2);
    take("Pozadi", r.Pozadi);
}

} // namespace ResultRow
