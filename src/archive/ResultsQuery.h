#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariantList>

// One selection of the results list: the whole table in time order (mode 0) or the results from
// 00:00:00 of a start day up to an end date-time (mode 1), optionally only those of some kits,
// in time order or in order of ID. Values reach the statement only as bound parameters.
struct ResultsQuery {
    enum class Order { ByDatum, ById };

    int mode = 0;   // ResultsQueryMode: 0 the whole table, 1 a time range and kits
    QDateTime from; // only its date counts: the range starts at 00:00:00 of that day
    QDateTime to;
    QStringList kits; // mode 1: results whose kit name contains any of these; none: every kit
    Order order = Order::ByDatum;

    // " WHERE ..." (or nothing) and " ORDER BY ...", with a "?" for each value of values().
    QString whereClause() const;
    QString orderClause() const;
    QVariantList values() const;
    // The number of results of the selection, with the same values. Ticked kits are matched
    // against each kit name stored once, found through the index on (Nazev_Kitu, Datum_Mereni),
    // and the results counted in that index, so a count never reads the rows themselves.
    QString countStatement() const;

    // A kit name as a LIKE pattern that matches the name anywhere and nothing else: %, _ and
    // the escape character itself are escaped with a backslash.
    static QString ContainsPattern(const QString& kitName);

    bool operator==(const ResultsQuery&) const = default;
};
