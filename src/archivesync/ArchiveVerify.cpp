/*
 * Checks what a PostgreSQL results archive holds against the stations' own audit trails, and
 * reports per-station totals. Verify reads four queries in turn through a server-side cursor, in
 * portions, all in one read-only repeatable-read snapshot, or in the caller's transaction if one
 * is open. Every row is filed under a Chain for its station and file: the trails are re-hashed
 * entry by entry, then results and deletions are compared with the trail entries that recorded
 * them, and finally the outbox numbers are checked for gaps. Status answers from a single query
 * with no cursor.
 */
#include "archivesync/ArchiveVerify.h"

#include "archivesync/ArchiveConnection.h"
#include "records/AuditChain.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cmath>
#include <functional>

namespace ArchiveVerify {

namespace {

// Each portion of a long read gets this long.
constexpr int PortionTimeoutMs = 120000;
// Each FETCH brings at most this many rows, so only one portion is held in memory at a time.
constexpr int PortionRows = 5000;

using Row = std::vector<std::optional<QByteArray>>;

// A NULL column becomes a null QString. Checks that must tell NULL apart from empty text look at
// the optional itself, as pass 2 does with row[3].
QString Text(const std::optional<QByteArray>& value) {
    return value ? QString::fromUtf8(*value) : QString();
}

// Runs the query through a cursor and hands over its rows in order.
bool Walk(ArchiveConnection& connection, const QByteArray& sql,
          const std::function<void(const Row&)>& visit, QString* error) {
    // The cursor has a fixed name, so Walks on one connection must run one after another, as
    // Verify runs them. A cursor without WITH HOLD lives only inside a transaction, which is why
    // Verify opens one.
    if (!connection.exec("DECLARE prochazka NO SCROLL CURSOR FOR " + sql, PortionTimeoutMs, error))
        return false;
    for (;;) {
        const auto rows =
            connection.exec("FETCH FORWARD " + QByteArray::number(PortionRows) + " FROM prochazka",
                            PortionTimeoutMs, error);
        if (!rows)
            return false;
        // An empty portion means the cursor is exhausted.
        if (rows->empty())
            break;
        for (const Row& row : *rows)
            visit(row);
    }
    // Fails if CLOSE fails, even when every row has already been visited.
    return connection.exec("CLOSE prochazka", PortionTimeoutMs, error).has_value();
}

// The unit separator keeps "ab"+"c" apart from "a"+"bc", as long as no name contains that
// character.
QString Key(const QString& station, const QString& file) {
    return station + u'\x1f' + file;
}

// An archived NULL matches only a missing or null stored value. Otherwise the text is parsed as a
// double and compared exactly, and NaN counts as equal to NaN. A stored string never matches here,
// even "0.5" against archived "0.5".
bool SameNumber(const QJsonValue& stored, const std::optional<QByteArray>& archived) {
    if (!archived)
        return stored.isNull() || stored.isUndefined();
    bool ok = false;
    const double value = archived->toDouble(&ok);
    if (!ok || !stored.isDouble())
        return false;
    const double expected = stored.toDouble();
    return value == expected || (std::isnan(value) && std::isnan(expected));
}

// The archived time comes from the to_char format in pass 2 (ISO with milliseconds). The stored
// time is tried as "yyyy-MM-dd HH:mm:ss" first, then as ISO. A stored value without milliseconds
// matches archived text ending in ".000". An archived NULL matches only when the stored value is
// no parseable time.
bool SameTime(const QJsonValue& stored, const std::optional<QByteArray>& archived) {
    if (!archived)
        return !stored.isString() ||
               !QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid();
    const QDateTime value = QDateTime::fromString(Text(archived), Qt::ISODateWithMs);
    QDateTime expected =
        QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!expected.isValid())
        expected = QDateTime::fromString(stored.toString(), Qt::ISODate);
    return value.isValid() && value == expected;
}

// The archived result's columns, in the order of the query below, beside the trail's values.
const char* const ResultColumns[] = {
    "ID",     "Datum_Mereni", "Uzivatel_M", "Nazev_Kitu", "Metoda",  "Nuklid",
    "Spod_1", "Spod_2",       "Horn_1",     "Horn_2",     "Cistota", "Necistota",
    "Pozadi", "Par_1",        "Par_2",      "Spod_3",     "Horn_3"};

// from is the row index of v.id; from there the SELECT must list the columns in ResultColumns
// order. Stored strings are compared as exact text, other values as numbers. Returns the first
// column that differs, or an empty string when all agree.
QString ResultDifference(const QJsonObject& stored, const Row& row, int from) {
    for (int i = 0; i < int(std::size(ResultColumns)); ++i) {
        const QString name = QLatin1String(ResultColumns[i]);
        const QJsonValue expected = stored.value(name);
        const std::optional<QByteArray>& archived = row[size_t(from + i)];
        bool same;
        if (name == QLatin1String("Datum_Mereni"))
            same = SameTime(expected, archived);
        else if (expected.isString())
            same = archived && Text(archived) == expected.toString();
        else
            same = SameNumber(expected, archived);
        if (!same)
            return name;
    }
    return {};
}

} // namespace

std::optional<std::vector<Chain>> Verify(ArchiveConnection& connection, QString* error) {
    // One snapshot for every read; a caller's own transaction is used as it is.
    const bool own = !connection.inTransaction();
    // A single snapshot keeps rows that arrive during the check out of the later passes, so all
    // four passes see the same archive.
    if (own && !connection.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", PortionTimeoutMs,
                                error))
        return std::nullopt;
    // QMap keeps the chains ordered by key, so the result is sorted by station, then file. chainOf
    // creates an intact chain on first sight, so a file seen only in results or the outbox still
    // gets a Chain.
    QMap<QString, Chain> chains;
    auto chainOf = [&](const QString& station, const QString& file) -> Chain& {
        Chain& chain = chains[Key(station, file)];
        chain.station = station;
        chain.file = file;
        return chain;
    };

    // 1. The trails, entry by entry, as the station chained them.
    QString current;
    QString previous;
    qint64 expected = 1;
    bool read = Walk(
        connection,
        "SELECT pracoviste, soubor, poradi, cas_utc, cas_mistni, uzivatel, akce, objekt,"
        " podrobnosti, otisk FROM audit ORDER BY pracoviste, soubor, poradi",
        [&](const Row& row) {
            Chain& chain = chainOf(Text(row[0]), Text(row[1]));
            const QString key = Key(chain.station, chain.file);
            // The per-file state relies on the ORDER BY grouping each file's rows together. A new
            // key restarts at the genesis hash and number 1.
            if (key != current) {
                current = key;
                previous = AuditChain::GenesisHash();
                expected = 1;
            }
            ++chain.entries;
            AuditChain::Entry entry;
            entry.number = Text(row[2]).toLongLong();
            entry.utc = Text(row[3]);
            entry.local = Text(row[4]);
            entry.user = Text(row[5]);
            entry.action = Text(row[6]);
            entry.object = Text(row[7]);
            entry.details = Text(row[8]);
            entry.hash = Text(row[9]);
            // Once a chain breaks, its entries are still counted but no longer checked, so only
            // the first break is reported.
            if (!chain.intact)
                return;
            // Example: with 3 expected, number 5 gives "chybí záznam č. 3" and number 2 gives the
            // repeated-number reason.
            if (entry.number != expected) {
                chain.intact = false;
                chain.brokenAt = entry.number;
                chain.reason = entry.number > expected
                                   ? QStringLiteral("chybí záznam č. %1").arg(expected)
                                   : QStringLiteral("číslo záznamu se opakuje");
            } else if (AuditChain::Hash(previous, entry) != entry.hash) {
                chain.intact = false;
                chain.brokenAt = entry.number;
                chain.reason = QStringLiteral("otisk nesouhlasí: záznam byl změněn, vložen, "
                                              "nebo chybí záznam před ním");
            }
            // The next entry is chained to the hash the archive stores for this one.
            previous = entry.hash;
            expected = entry.number + 1;
            chain.lastHash = entry.hash;
        },
        error);

    // 2. Each result against the trail entry that recorded it.
    read = read &&
           Walk(
               connection,
               "SELECT v.pracoviste, v.soubor, v.zaznam, v.poradi, a.akce, a.podrobnosti,"
               " v.id, to_char(v.datum_mereni, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), v.uzivatel_m,"
               " v.nazev_kitu, v.metoda, v.nuklid, v.spod_1, v.spod_2, v.horn_1, v.horn_2,"
               " v.cistota, v.necistota, v.pozadi, v.par_1, v.par_2, v.spod_3, v.horn_3"
               " FROM vysledek v LEFT JOIN audit a ON a.pracoviste = v.pracoviste"
               " AND a.soubor = v.soubor AND a.poradi = v.poradi"
               " ORDER BY v.pracoviste, v.soubor, v.zaznam",
               [&](const Row& row) {
                   Chain& chain = chainOf(Text(row[0]), Text(row[1]));
                   ++chain.results;
                   // A result with no trail number is only counted. If a trail number is present
                   // but no audit row exists, the LEFT JOIN yields NULL akce, whose empty text
                   // fails the check below.
                   if (!row[3]) {
                       ++chain.resultsWithoutTrail;
                       return;
                   }
                   const QString where = QStringLiteral("výsledek (odchozí záznam č. %1, "
                                                        "auditní záznam č. %2)")
                                             .arg(Text(row[2]), Text(row[3]));
                   if (Text(row[4]) != QLatin1String("vysledek_ulozen")) {
                       chain.faults << where + QStringLiteral(": auditní záznam chybí");
                       return;
                   }
                   // NULL or non-object details give an empty object, so every column then
                   // compares against a missing value.
                   const QJsonObject stored =
                       QJsonDocument::fromJson(row[5].value_or(QByteArray())).object();
                   const QString column = ResultDifference(stored, row, 6);
                   if (!column.isEmpty())
                       chain.faults
                           << where + QStringLiteral(": %1 se liší od auditní stopy").arg(column);
               },
               error);

    // 3. Each deletion against its trail entry.
    read = read &&
           Walk(
               connection,
               "SELECT z.pracoviste, z.soubor, z.zaznam, z.poradi, a.akce, a.podrobnosti, z.id,"
               " z.uzivatel, a.uzivatel, z.cas_utc, a.cas_utc FROM zruseni z LEFT JOIN audit a"
               " ON a.pracoviste = z.pracoviste AND a.soubor = z.soubor AND a.poradi = z.poradi"
               " ORDER BY z.pracoviste, z.soubor, z.zaznam",
               [&](const Row& row) {
                   Chain& chain = chainOf(Text(row[0]), Text(row[1]));
                   const QString where =
                       QStringLiteral("zrušení (odchozí záznam č. %1)").arg(Text(row[2]));
                   const QJsonObject stored =
                       QJsonDocument::fromJson(row[5].value_or(QByteArray())).object();
                   // The ID is compared numerically with the trail's JSON. The user and UTC time
                   // are compared as raw column values, where NULL equals only NULL.
                   if (Text(row[4]) != QLatin1String("vysledek_zrusen"))
                       chain.faults << where + QStringLiteral(": auditní záznam chybí");
                   else if (!SameNumber(stored.value(QStringLiteral("ID")), row[6]) ||
                            row[7] != row[8] || row[9] != row[10])
                       chain.faults << where + QStringLiteral(": liší se od auditní stopy");
               },
               error);

    // 4. The outbox numbers: 1, 2, 3 ... without gaps.
    QString numbered;
    qint64 next = 1;
    read = read && Walk(
                       connection,
                       "SELECT pracoviste, soubor, zaznam FROM zaznam"
                       " ORDER BY pracoviste, soubor, zaznam",
                       [&](const Row& row) {
                           Chain& chain = chainOf(Text(row[0]), Text(row[1]));
                           const QString key = Key(chain.station, chain.file);
                           if (key != numbered) {
                               numbered = key;
                               next = 1;
                           }
                           const qint64 number = Text(row[2]).toLongLong();
                           // Each gap is reported once, under its first missing number. In 1, 2,
                           // 5, only 3 is named; next then becomes 6. A repeated 2 after 2 is
                           // reported as "chybí odchozí záznam č. 3".
                           if (number != next)
                               chain.faults
                                   << QStringLiteral("chybí odchozí záznam č. %1").arg(next);
                           next = number + 1;
                       },
                       error);
    // Issued even when a pass failed, so the connection is not left inside the read-only
    // transaction; its own error is ignored.
    if (own)
        connection.exec("ROLLBACK", PortionTimeoutMs, nullptr);
    // A failure in any pass discards every chain.
    if (!read)
        return std::nullopt;
    return std::vector<Chain>(chains.begin(), chains.end());
}

// Deletions are counted only when vysledek_zaznam is set. A station with no outbox rows gets NULL
// from max(), which comes back as an empty lastDelivery.
std::optional<std::vector<Station>> Status(ArchiveConnection& connection, QString* error) {
    const auto rows =
        connection.exec("SELECT p.nazev, p.role,"
                        " (SELECT count(*) FROM zaznam z WHERE z.pracoviste = p.nazev),"
                        " (SELECT count(*) FROM vysledek v WHERE v.pracoviste = p.nazev),"
                        " (SELECT count(*) FROM zruseni d WHERE d.pracoviste = p.nazev"
                        "  AND d.vysledek_zaznam IS NOT NULL),"
                        " (SELECT to_char(max(z.prijato), 'YYYY-MM-DD HH24:MI:SS') FROM zaznam z"
                        "  WHERE z.pracoviste = p.nazev)"
                        " FROM pracoviste p ORDER BY p.nazev",
                        PortionTimeoutMs, error);
    if (!rows)
        return std::nullopt;
    std::vector<Station> stations;
    for (const Row& row : *rows)
        stations.push_back({Text(row[0]), Text(row[1]), Text(row[2]).toLongLong(),
                            Text(row[3]).toLongLong(), Text(row[4]).toLongLong(), Text(row[5])});
    return stations;
}

} // namespace ArchiveVerify
