/*
 * Stores and reads back the counts of a result in the table Spektrum, one row per count, keyed by
 * the result's ID and a running order. Insert replaces all rows of a result and writes each
 * count's channel spectrum as a little-endian blob through Pack. Load selects LoadedColumns in
 * that order, and CountsFromValues turns each row into a StoredCount through CountFromValues.
 * HeldRow checks every value and notes any one that is mistyped or out of range in the count's
 * damage list instead of failing. CreateStatement, IndexStatement and UpgradeStatements give the
 * schema, and engine errors come back as text through an optional pointer.
 */
#include "records/StoredSpectra.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace StoredSpectra {

namespace {

// The Druh texts written for the two kinds; reading compares against the same constants.
const QString BackgroundKind = QStringLiteral("pozadi");
const QString FractionKind = QStringLiteral("frakce");
// Far beyond any count: a longer time or a larger rate is a damaged value.
constexpr double LongestTime = 1e6; // s
constexpr double LargestRate = 1e9; // s-1

// Always returns false, so callers can return it directly.
bool Fail(const QSqlQuery& query, QString* engineError) {
    if (engineError)
        *engineError = query.lastError().text();
    return false;
}

// A stored row's values, each taken only within the range the program writes.
class HeldRow {
public:
    // Holds references only, so both lists must outlive the HeldRow, as they do inside
    // CountFromValues.
    HeldRow(const QVariantList& values, QStringList& damage) : values_(values), damage_(damage) {}

    // Only SQLite integers pass, so a real such as 3.0 or a text of digits fails even when it is
    // in range. A failure appends the label and the shown value to damage and returns nothing,
    // leaving the fallback to the caller.
    std::optional<qint64> Integer(int column, qint64 low, qint64 high, const QString& what) {
        const QVariant value = values_.value(column);
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            const qint64 number = value.toLongLong();
            if (number >= low && number <= high)
                return number;
        }
        damage_ << QStringLiteral("%1 %2").arg(what, Shown(value));
        return std::nullopt;
    }
    // Accepts only 0 or 1; a stored 2 is noted as damage and read as false.
    bool Flag(int column, const QString& what) { return Integer(column, 0, 1, what).value_or(0); }
    // Integer-typed values pass as well as reals. NaN, infinities and values outside low..high are
    // noted and read as 0.
    float Real(int column, double low, double high, const QString& what) {
        const QVariant value = values_.value(column);
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
            value.typeId() == QMetaType::Int) {
            const double number = value.toDouble();
            if (std::isfinite(number) && number >= low && number <= high)
                return float(number);
        }
        damage_ << QStringLiteral("%1 %2").arg(what, Shown(value));
        return 0;
    }

private:
    // A stored value as the worker reads it in the damage note; a long text or blob only by
    // its size.
    static QString Shown(const QVariant& value) {
        // Worked cases: a 30-character text shows only its length, a 10-character text appears in
        // quotes, and a blob shows its byte count.
        if (value.isNull())
            return QStringLiteral("chybí");
        if (value.typeId() == QMetaType::QByteArray)
            return QStringLiteral("(%1 bajtů dat)").arg(value.toByteArray().size());
        const QString text = value.toString();
        if (value.typeId() != QMetaType::QString)
            return text; // a number
        return text.size() > 24 ? QStringLiteral("(text o %1 znacích)").arg(text.size())
                                : QStringLiteral("\"%1\"").arg(text);
    }

    const QVariantList& values_;
    QStringList& damage_;
};

} // namespace

// This order fixes the positions that CountFromValues reads: 0 is Druh, 12 is Data, and 13 to 15
// are the columns added by UpgradeStatements.
const QStringList& LoadedColumns() {
    static const QStringList columns = {
        QStringLiteral("Druh"),     QStringLiteral("Cislo"),     QStringLiteral("Frakce"),
        QStringLiteral("Pouzito"),  QStringLiteral("Dokonceno"), QStringLiteral("Real_Cas"),
        QStringLiteral("Live_Cas"), QStringLiteral("Kanal_Od"),  QStringLiteral("Kanal_Do"),
        QStringLiteral("Impulzy"),  QStringLiteral("Pozadi"),    QStringLiteral("Demo"),
        QStringLiteral("Data"),     QStringLiteral("Zacatek"),   QStringLiteral("KeV_Kanal"),
        QStringLiteral("MCA")};
    return columns;
}

// Each check stands alone. A bad value leaves its field at the default or at 0 and adds one damage
// line, and reading goes on, so one row can carry several notes.
StoredCount CountFromValues(const QVariantList& values) {
    StoredCount count;
    HeldRow row(values, count.damage);
    const QVariant kind = values.value(0);
    // Any kind other than the two known texts is noted and keeps StoredCount's default kind.
    if (kind.toString() == BackgroundKind)
        count.kind = StoredCount::Kind::Background;
    else if (kind.toString() != FractionKind)
        count.damage << QStringLiteral("neznámý druh měření");
    // A number outside 0..1000 is noted and becomes 0.
    count.number = int(row.Integer(1, 0, 1000, QStringLiteral("číslo měření")).value_or(0));
    const QVariant part = values.value(2);
    // The part must be NULL or a text of at most 16 characters; anything else is noted and leaves
    // part unset.
    if (part.isNull() || (part.typeId() == QMetaType::QString && part.toString().size() <= 16))
        count.part = part.toString();
    else
        count.damage << QStringLiteral("název části poškozený");
    count.used = row.Flag(3, QStringLiteral("příznak použití"));
    count.completed = row.Flag(4, QStringLiteral("příznak dokončení"));
    count.realTime = row.Real(5, 0, LongestTime, QStringLiteral("čas Real"));
    count.liveTime = row.Real(6, 0, LongestTime, QStringLiteral("čas Live"));
    // The first channel must lie in 1..Channels and the last in 0..Channels; a value outside its
    // range is already noted by Integer.
    const auto first = row.Integer(7, 1, Channels, QStringLiteral("první kanál okna"));
    const auto last = row.Integer(8, 0, Channels, QStringLiteral("poslední kanál okna"));
    // The window as counted: channels in order within the spectrum, or none at all (1..0).
    if (first && last && (*first <= *last || (*first == 1 && *last == 0))) {
        count.firstChannel = int(*first);
        count.lastChannel = int(*last);
    } else if (first && last) {
        count.damage << QStringLiteral("okno kanálů %1 až %2 je převrácené").arg(*first).arg(*last);
    }
    // The int32 maximum as the upper bound keeps the narrowing cast exact.
    count.windowCounts = int32_t(
        row.Integer(9, 0, std::numeric_limits<int32_t>::max(), QStringLiteral("impulzy v okně"))
            .value_or(0));
    count.backgroundRate = row.Real(10, -LargestRate, LargestRate, QStringLiteral("pozadí"));
    count.demo = row.Flag(11, QStringLiteral("příznak demonstrace"));
    const QVariant data = values.value(12);
    // A NULL Data column leaves no spectrum. Otherwise the value must be a blob of exactly
    // Channels*4 bytes, four per channel.
    if (!data.isNull()) {
        const QByteArray blob = data.toByteArray();
        if (data.typeId() != QMetaType::QByteArray || blob.size() != Channels * 4) {
            count.damage << QStringLiteral("spektrum má %1 bajtů místo %2")
                                .arg(blob.size())
                                .arg(Channels * 4);
        } else {
            // Unpack gives Channels+1 entries with index 0 unused. A single negative count
            // discards the whole spectrum.
            count.spectrum = Unpack(blob);
            if (std::any_of(count.spectrum.begin(), count.spectrum.end(),
                            [](int32_t value) { return value < 0; })) {
                count.damage << QStringLiteral("spektrum má záporné počty impulzů");
                count.spectrum.clear();
            }
        }
    }
    // What the open spectrum formats carry; counts stored before them have none.
    if (!values.value(13).isNull()) {
        // Parsed as ISO 8601 text. A text that does not parse is noted by its first 24 characters,
        // and started stays invalid.
        count.started = QDateTime::fromString(values.value(13).toString(), Qt::ISODate);
        if (!count.started.isValid())
            count.damage
                << QStringLiteral("čas začátku %1").arg(values.value(13).toString().left(24));
    }
    if (!values.value(14).isNull()) {
        // The damage count is compared before and after, so a rejected calibration leaves
        // kevPerChannel unset instead of storing Real's fallback of 0.
        const auto damaged = count.damage.size();
        const float kevPerChannel = row.Real(14, 0, 1000, QStringLiteral("kalibrace keV/kanál"));
        if (count.damage.size() == damaged)
            count.kevPerChannel = kevPerChannel;
    }
    // An MCA outside 0..2 is noted and read as 0; a NULL keeps the default.
    if (!values.value(15).isNull())
        count.mca = int(row.Integer(15, 0, 2, QStringLiteral("číslo MCA")).value_or(0));
    return count;
}

// IF NOT EXISTS lets this run on a file that already has the table. The table has no Zacatek,
// KeV_Kanal or MCA columns; those come from UpgradeStatements.
QString CreateStatement() {
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Spektrum (ID_Vysledku INTEGER NOT NULL, Poradi INTEGER NOT "
        "NULL, Druh TEXT NOT NULL, Cislo INTEGER, Frakce TEXT, Pouzito INTEGER, Dokonceno INTEGER, "
        "Real_Cas REAL, Live_Cas REAL, Kanal_Od INTEGER, Kanal_Do INTEGER, Impulzy INTEGER, "
        "Pozadi REAL, Demo INTEGER, Data BLOB)");
}

// The index on (ID_Vysledku, Poradi) serves both the lookups by result and Load's ordering by
// Poradi.
QString IndexStatement() {
    return QStringLiteral(
        "CREATE INDEX IF NOT EXISTS Spektrum_ID_Vysledku ON Spektrum (ID_Vysledku, Poradi)");
}

// Separate statements, so each column can be added on its own; an ALTER fails on a file that
// already has that column.
QStringList UpgradeStatements() {
    return {QStringLiteral("ALTER TABLE Spektrum ADD Zacatek TEXT"),
            QStringLiteral("ALTER TABLE Spektrum ADD KeV_Kanal REAL"),
            QStringLiteral("ALTER TABLE Spektrum ADD MCA INTEGER")};
}

// Channel c goes to bytes (c-1)*4 onward as a little-endian int32, and index 0 of the vector is
// not stored. A shorter vector is padded with zeros and a longer one is cut at Channels; for
// example, 3 entries store channels 1 and 2, with zeros after.
QByteArray Pack(std::span<const int32_t> spectrum) {
    QByteArray blob(Channels * 4, '\0');
    auto* out = reinterpret_cast<uchar*>(blob.data());
    for (int channel = 1; channel <= Channels; ++channel) {
        const int32_t value = channel < int(spectrum.size()) ? spectrum[size_t(channel)] : 0;
        qToLittleEndian<qint32>(value, out + (channel - 1) * 4);
    }
    return blob;
}

// Returns Channels+1 entries with index 0 always 0. A shorter blob fills only its whole 4-byte
// channels and leaves the rest at 0, and any bytes past Channels*4 are ignored.
std::vector<int32_t> Unpack(const QByteArray& blob) {
    std::vector<int32_t> spectrum(Channels + 1, 0);
    const auto* in = reinterpret_cast<const uchar*>(blob.constData());
    const int stored = std::min<int>(Channels, int(blob.size() / 4));
    for (int channel = 1; channel <= stored; ++channel)
        spectrum[size_t(channel)] = qFromLittleEndian<qint32>(in + (channel - 1) * 4);
    return spectrum;
}

bool Insert(const QSqlDatabase& db, int32_t resultId, const std::vector<StoredCount>& counts,
            QString* engineError) {
    QSqlQuery query(db);
    // Only the new row may carry the ID: spectra under an ID that another row holds are that
    // row's, and stay.
    query.prepare(QStringLiteral("SELECT count(*) FROM Result WHERE ID = ?"));
    query.addBindValue(resultId);
    if (!query.exec() || !query.next())
        return Fail(query, engineError);
    const int holders = query.value(0).toInt();
    query.finish();
    // Zero results and several results with this ID both refuse the save; two results that share
    // ID 12 give an error naming 2.
    if (holders != 1) {
        if (engineError)
            *engineError = QStringLiteral("ID %1 nese %2 výsledků").arg(resultId).arg(holders);
        return false;
    }
    // All old rows of the result are deleted first, so a save replaces the whole set, and an empty
    // counts leaves the result with none.
    query.prepare(QStringLiteral("DELETE FROM Spektrum WHERE ID_Vysledku = ?"));
    query.addBindValue(resultId);
    if (!query.exec())
        return Fail(query, engineError);
    query.finish();
    if (counts.empty())
        return true;
    query.prepare(QStringLiteral(
        "INSERT INTO Spektrum (ID_Vysledku, Poradi, Druh, Cislo, Frakce, Pouzito, Dokonceno, "
        "Real_Cas, Live_Cas, Kanal_Od, Kanal_Do, Impulzy, Pozadi, Demo, Data, Zacatek, KeV_Kanal, "
        "MCA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Poradi runs 1, 2, 3 and so on in vector order, which is the order Load reads back.
    int order = 0;
    for (const StoredCount& count : counts) {
        // Positional values are bound in the order of the column list, and each row reuses the one
        // prepared statement.
        query.addBindValue(resultId);
        query.addBindValue(++order);
        query.addBindValue(count.kind == StoredCount::Kind::Background ? BackgroundKind
                                                                       : FractionKind);
        query.addBindValue(count.number);
        query.addBindValue(count.part);
        query.addBindValue(count.used ? 1 : 0);
        query.addBindValue(count.completed ? 1 : 0);
        query.addBindValue(double(count.realTime));
        query.addBindValue(double(count.liveTime));
        query.addBindValue(count.firstChannel);
        query.addBindValue(count.lastChannel);
        query.addBindValue(count.windowCounts);
        query.addBindValue(double(count.backgroundRate));
        query.addBindValue(count.demo ? 1 : 0);
        // An empty spectrum is stored as a NULL blob, which reads back as no spectrum.
        query.addBindValue(count.spectrum.empty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                  : QVariant(Pack(count.spectrum)));
        // The time is converted to a fixed offset equal to its own, so the ISO text carries that
        // offset. An invalid time is stored as NULL.
        query.addBindValue(
            count.started.isValid()
                ? QVariant(count.started.toOffsetFromUtc(count.started.offsetFromUtc())
                               .toString(Qt::ISODate))
                : QVariant(QMetaType(QMetaType::QString)));
        // A missing calibration and an MCA of 0 or less are stored as NULL, so CountFromValues
        // leaves them unset when reading.
        query.addBindValue(count.kevPerChannel ? QVariant(*count.kevPerChannel)
                                               : QVariant(QMetaType(QMetaType::Double)));
        query.addBindValue(count.mca > 0 ? QVariant(count.mca)
                                         : QVariant(QMetaType(QMetaType::Int)));
        if (!query.exec())
            return Fail(query, engineError);
    }
    query.finish();
    return true;
}

// Deletes a result's spectra only when no Result row carries the ID any more. Returns the number
// of rows removed, 0 while the ID is still used, and -1 on an engine error, since Fail always
// returns false.
int RemoveOrphaned(const QSqlDatabase& db, int32_t resultId, QString* engineError) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT count(*) FROM Result WHERE ID = ?"));
    query.addBindValue(resultId);
    if (!query.exec() || !query.next())
        return Fail(query, engineError) ? 0 : -1;
    const bool stillUsed = query.value(0).toInt() > 0;
    query.finish();
    if (stillUsed)
        return 0;
    query.prepare(QStringLiteral("DELETE FROM Spektrum WHERE ID_Vysledku = ?"));
    query.addBindValue(resultId);
    if (!query.exec())
        return Fail(query, engineError) ? 0 : -1;
    const int removed = query.numRowsAffected();
    query.finish();
    return removed;
}

std::optional<std::vector<StoredCount>> Load(const QSqlDatabase& db, int32_t resultId,
                                             QString* engineError) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ") + LoadedColumns().join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM Spektrum WHERE ID_Vysledku = ? ORDER BY Poradi LIMIT ?"));
    query.addBindValue(resultId);
    // Asks for one row more than MaxCounts, so CountsFromValues can detect an oversized set and
    // note it.
    query.addBindValue(MaxCounts + 1);
    if (!query.exec()) {
        Fail(query, engineError);
        return std::nullopt;
    }
    std::vector<QVariantList> rows;
    while (query.next()) {
        QVariantList values;
        values.reserve(LoadedColumns().size());
        for (int column = 0; column < int(LoadedColumns().size()); ++column)
            values << query.value(column);
        rows.push_back(std::move(values));
    }
    // An error while stepping ends the load with nothing rather than a partial list.
    if (query.lastError().isValid()) {
        Fail(query, engineError);
        return std::nullopt;
    }
    return CountsFromValues(rows);
}

// Stops at MaxCounts and adds the note to the last kept count. For example, with MaxCounts + 1
// rows, the extra row is dropped and the note is attached to the count before it.
std::vector<StoredCount> CountsFromValues(const std::vector<QVariantList>& rows) {
    std::vector<StoredCount> counts;
    for (const QVariantList& values : rows) {
        if (int(counts.size()) == MaxCounts) {
            counts.back().damage << QStringLiteral("výsledek má více než %1 spekter, další "
                                                   "nebyla načtena")
                                        .arg(MaxCounts);
            break;
        }
        counts.push_back(CountFromValues(values));
    }
    return counts;
}

} // namespace StoredSpectra
