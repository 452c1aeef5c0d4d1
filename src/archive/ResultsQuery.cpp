#include "archive/ResultsQuery.h"

#include "records/Database.h"

QString ResultsQuery::whereClause() const {
    if (mode != 1)
        return QString();
    QString where = QStringLiteral(" WHERE Datum_Mereni >= ? AND Datum_Mereni <= ?");
    if (!kits.isEmpty()) {
        QStringList likes;
        for (qsizetype i = 0; i < kits.size(); ++i)
            likes << QStringLiteral("Nazev_Kitu LIKE ? ESCAPE '\\'");
        where += QStringLiteral(" AND (") + likes.join(QStringLiteral(" OR ")) + u')';
    }
    return where;
}

QString ResultsQuery::countStatement() const {
    if (mode != 1 || kits.isEmpty())
        return QStringLiteral("SELECT COUNT(*) FROM Result") + whereClause();
    // Each stored kit name once: the least name, then the least one above it, and so on, each a
    // seek in the index. The patterns are those of whereClause(), applied to each name once
    // instead of to each row, so the same results are counted.
    QStringList likes;
    for (qsizetype i = 0; i < kits.size(); ++i)
        likes << QStringLiteral("n LIKE ? ESCAPE '\\'");
    return QStringLiteral(
               "WITH RECURSIVE KitNames(n) AS (SELECT MIN(Nazev_Kitu) FROM Result UNION ALL "
               "SELECT (SELECT MIN(Nazev_Kitu) FROM Result WHERE Nazev_Kitu > n) FROM KitNames "
               "WHERE n IS NOT NULL) "
               "SELECT COUNT(*) FROM Result WHERE Datum_Mereni >= ? AND Datum_Mereni <= ? AND "
               "Nazev_Kitu IN (SELECT n FROM KitNames WHERE ") +
           likes.join(QStringLiteral(" OR ")) + u')';
}

QString ResultsQuery::orderClause() const {
    // Ties keep the order in which the rows were stored. "+ID" keeps SQLite from walking the
    // whole ID index for a day's list: the day is found by the date index and then sorted.
    if (mode == 1 && order == Order::ById)
        return QStringLiteral(" ORDER BY +ID, rowid");
    return QStringLiteral(" ORDER BY Datum_Mereni, rowid");
}

QVariantList ResultsQuery::values() const {
    QVariantList list;
    if (mode != 1)
        return list;
    list << Database::DateTimeText(QDateTime(from.date(), QTime(0, 0, 0)))
         << Database::DateTimeText(to);
    for (const QString& kit : kits)
        list << ContainsPattern(kit);
    return list;
}

QString ResultsQuery::ContainsPattern(const QString& kitName) {
    QString escaped;
    escaped.reserve(kitName.size() + 4);
    for (QChar ch : kitName) {
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            escaped += u'\\';
        escaped += ch;
    }
    return u'%' + escaped + u'%';
}
