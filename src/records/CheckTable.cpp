/*
 * Stores and reads the detector's checks in Results.mdb: Kontrola holds one row per check,
 * Kontrola_Spektrum the counts behind it, and Vysledek_Kontrola the check status kept with a kit
 * result. Columns and Values give Kontrola's columns and a row's values in one fixed order built
 * from the ValueColumns and VerdictColumns tables, and Between reads its select back in that same
 * order, so all three must change together. Unmeasured numbers and NotJudged verdicts travel as
 * typed NULLs. Writers run inside the caller's write transaction; every function reports a
 * database failure as false or an empty optional, with the engine's message when asked.
 */
#include "records/CheckTable.h"

#include "records/Database.h"
#include "records/StoredSpectra.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <utility>

namespace CheckTable {

namespace {

// The measured values in column order; the same order serves the insert and the select.
using Value = std::optional<double> CheckRow::*;
// Pointers to members let Values, Columns and Between share one list: the array's order is the
// column order, and Between assigns row.*column.second in that order.
const std::array<std::pair<const char*, Value>, 11> ValueColumns{{
    {"Kanal_Piku", &CheckRow::peakChannel},
    {"Energie_Piku", &CheckRow::peakEnergy},
    {"FWHM_keV", &CheckRow::fwhmKev},
    {"FWHM_Proc", &CheckRow::fwhmPercent},
    {"Cista_Cetnost", &CheckRow::netRate},
    {"Pozadi", &CheckRow::backgroundRate},
    {"Ocekavana_Cetnost", &CheckRow::expectedRate},
    {"Odchylka_Cetnosti", &CheckRow::rateDeviation},
    {"Chi2", &CheckRow::chiSquare},
    {"Chi2_Od", &CheckRow::chiSquareLow},
    {"Chi2_Do", &CheckRow::chiSquareHigh},
}};

using Judgement = CheckVerdict CheckRow::*;
// Vysledek is the whole check's verdict, stored the same way as the five per-criterion ones.
const std::array<std::pair<const char*, Judgement>, 6> VerdictColumns{{
    {"V_Pik", &CheckRow::peakVerdict},
    {"V_FWHM", &CheckRow::fwhmVerdict},
    {"V_Cetnost", &CheckRow::rateVerdict},
    {"V_Pozadi", &CheckRow::backgroundVerdict},
    {"V_Chi2", &CheckRow::chiSquareVerdict},
    {"Vysledek", &CheckRow::overall},
}};

QVariant NullableDouble(const std::optional<double>& value) {
    // A typed null QVariant binds as SQL NULL rather than 0, keeping an unmeasured value apart
    // from a measured zero.
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}
std::optional<double> DoubleOf(const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

QVariant VerdictValue(CheckVerdict verdict) {
    const std::optional<int> number = VerdictNumber(verdict);
    return number ? QVariant(*number) : QVariant(QMetaType(QMetaType::Int));
}
CheckVerdict VerdictOf(const QVariant& value) {
    // The inverse of VerdictNumber: NULL is NotJudged, 0 is Fail, and any other integer reads as
    // Pass.
    if (value.isNull())
        return CheckVerdict::NotJudged;
    return value.toInt() != 0 ? CheckVerdict::Pass : CheckVerdict::Fail;
}

QString CountKindText(CheckCount::Kind kind) {
    switch (kind) {
    case CheckCount::Kind::Background:
        return QStringLiteral("pozadi");
    case CheckCount::Kind::Source:
        return QStringLiteral("zdroj");
    case CheckCount::Kind::Repeat:
        break;
    }
    // Repeat, and any value the switch does not name, becomes "opakovani"; CountKindOf in turn
    // maps any unknown text to Repeat.
    return QStringLiteral("opakovani");
}
CheckCount::Kind CountKindOf(const QString& text) {
    if (text == QLatin1String("pozadi"))
        return CheckCount::Kind::Background;
    if (text == QLatin1String("zdroj"))
        return CheckCount::Kind::Source;
    return CheckCount::Kind::Repeat;
}

// Copies the engine's message when the caller asked for it and returns T's empty value: false for
// bool, nullopt for the optionals.
template <typename T> T Failed(const QSqlQuery& query, QString* engineError) {
    if (engineError)
        *engineError = query.lastError().text();
    return T{};
}

} // namespace

// The column order here need not match Columns(), since every insert and select names its columns.
QString CreateStatement() {
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Kontrola (ID INTEGER PRIMARY KEY AUTOINCREMENT, Druh TEXT NOT "
        "NULL, Datum TEXT NOT NULL, Uzivatel TEXT, Zdroj TEXT, Stred_Piku INTEGER, Kanal_Od "
        "INTEGER, Kanal_Do INTEGER, Kanal_Piku REAL, Energie_Piku REAL, FWHM_keV REAL, FWHM_Proc "
        "REAL, Cista_Cetnost REAL, Pozadi REAL, Ocekavana_Cetnost REAL, Odchylka_Cetnosti REAL, "
        "Chi2 REAL, Chi2_Od REAL, Chi2_Do REAL, Pocet INTEGER, V_Pik INTEGER, V_FWHM INTEGER, "
        "V_Cetnost INTEGER, V_Pozadi INTEGER, V_Chi2 INTEGER, Vysledek INTEGER, Meze TEXT)");
}

// The index on Datum matches Between's range filter and its ordering.
QString IndexStatement() {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS Kontrola_Datum ON Kontrola (Datum)");
}

// Rows link to Kontrola through ID_Kontroly and are numbered 1, 2, 3 in Poradi by Insert; the
// index serves Counts' lookup in that order.
QString CountsCreateStatement() {
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Kontrola_Spektrum (ID_Kontroly INTEGER NOT NULL, Poradi "
        "INTEGER NOT NULL, Druh TEXT NOT NULL, Cislo INTEGER, Real_Cas REAL, Live_Cas REAL, "
        "Kanal_Od INTEGER, Kanal_Do INTEGER, Impulzy INTEGER, Data BLOB)");
}

QString CountsIndexStatement() {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS Kontrola_Spektrum_ID ON Kontrola_Spektrum "
                          "(ID_Kontroly, Poradi)");
}

// The composite key lets a reused result ID with a different measurement time get its own row.
QString ResultCheckCreateStatement() {
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Vysledek_Kontrola (ID_Vysledku INTEGER NOT NULL, Datum_Mereni "
        "TEXT NOT NULL, Stav TEXT NOT NULL, ID_Kontroly INTEGER, Pokracovano INTEGER NOT NULL, "
        "PRIMARY KEY (ID_Vysledku, Datum_Mereni))");
}

QString StatusText(ResultCheck::Status status) {
    switch (status) {
    case ResultCheck::Status::Passed:
        return QStringLiteral("vyhovela");
    case ResultCheck::Status::Failed:
        return QStringLiteral("nevyhovela");
    case ResultCheck::Status::Missing:
        break;
    }
    return QStringLiteral("chybi");
}

QStringList ResultCheckColumns() {
    return {QStringLiteral("ID_Vysledku"), QStringLiteral("Datum_Mereni"), QStringLiteral("Stav"),
            QStringLiteral("ID_Kontroly"), QStringLiteral("Pokracovano")};
}

QVariantList ResultCheckValues(int32_t resultId, const QString& measured,
                               const ResultCheck& check) {
    // Values in ResultCheckColumns order; a missing check ID binds as a typed NULL and goneOn as 1
    // or 0.
    return {resultId, measured, StatusText(check.status),
            check.checkId ? QVariant(qlonglong(*check.checkId))
                          : QVariant(QMetaType(QMetaType::LongLong)),
            check.goneOn ? 1 : 0};
}

bool InsertResultCheck(const QSqlDatabase& db, int32_t resultId, const QString& measured,
                       const ResultCheck& check, QString* engineError) {
    QSqlQuery query(db);
    // A row left under the same key by a result deleted outside this program is replaced.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO Vysledek_Kontrola (%1) VALUES (?, ?, ?, "
                                 "?, ?)")
                      .arg(ResultCheckColumns().join(QStringLiteral(", "))));
    for (const QVariant& value : ResultCheckValues(resultId, measured, check))
        query.addBindValue(value);
    if (!query.exec())
        return Failed<bool>(query, engineError);
    return true;
}

// The outer optional is empty only when the query fails; no matching row gives an engaged outer
// with an empty inner.
std::optional<std::optional<ResultCheck>> LoadResultCheck(const QSqlDatabase& db, int32_t resultId,
                                                          const QString& measured,
                                                          QString* engineError) {
    using Result = std::optional<std::optional<ResultCheck>>;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT Stav, ID_Kontroly, Pokracovano FROM Vysledek_Kontrola "
                                 "WHERE ID_Vysledku = ? AND Datum_Mereni = ?"));
    query.addBindValue(resultId);
    query.addBindValue(measured);
    if (!query.exec())
        return Failed<Result>(query, engineError);
    if (!query.next())
        return Result(std::optional<ResultCheck>());
    ResultCheck check;
    const QString status = query.value(0).toString();
    // Text other than vyhovela or nevyhovela, chybi included, reads as Missing.
    check.status = status == StatusText(ResultCheck::Status::Passed) ? ResultCheck::Status::Passed
                   : status == StatusText(ResultCheck::Status::Failed)
                       ? ResultCheck::Status::Failed
                       : ResultCheck::Status::Missing;
    if (!query.value(1).isNull())
        check.checkId = query.value(1).toLongLong();
    check.goneOn = query.value(2).toInt() != 0;
    return Result(check);
}

std::optional<int> VerdictNumber(CheckVerdict verdict) {
    // NotJudged has no number so that it is stored as NULL, never as a failing 0.
    switch (verdict) {
    case CheckVerdict::Pass:
        return 1;
    case CheckVerdict::Fail:
        return 0;
    case CheckVerdict::NotJudged:
        break;
    }
    return std::nullopt;
}

QStringList Columns() {
    // Seven fixed columns, then eleven values, Pocet, six verdicts and Meze: 26 names, the order
    // Values fills and Between reads after ID.
    QStringList names{QStringLiteral("Druh"),       QStringLiteral("Datum"),
                      QStringLiteral("Uzivatel"),   QStringLiteral("Zdroj"),
                      QStringLiteral("Stred_Piku"), QStringLiteral("Kanal_Od"),
                      QStringLiteral("Kanal_Do")};
    for (const auto& column : ValueColumns)
        names << QLatin1String(column.first);
    names << QStringLiteral("Pocet");
    for (const auto& column : VerdictColumns)
        names << QLatin1String(column.first);
    names << QStringLiteral("Meze");
    return names;
}

QVariantList Values(const CheckRow& row) {
    // Mirrors Columns position by position; a column added there must be added here and in
    // Between's reading too.
    QVariantList values{KindText(row.kind), Database::DateTimeText(row.time),
                        row.user,           row.source,
                        row.peakCentre,     row.firstChannel,
                        row.lastChannel};
    for (const auto& column : ValueColumns)
        values << NullableDouble(row.*column.second);
    values << row.countNumber;
    for (const auto& column : VerdictColumns)
        values << VerdictValue(row.*column.second);
    values << row.limits;
    return values;
}

QString KindText(CheckKind kind) {
    // Only ChiSquare gets "chi2"; every other kind is stored as "denni".
    return kind == CheckKind::ChiSquare ? QStringLiteral("chi2") : QStringLiteral("denni");
}

std::optional<int64_t> Insert(const QSqlDatabase& db, const CheckRow& row,
                              const std::vector<CheckCount>& counts, QString* engineError) {
    using Id = std::optional<int64_t>;
    QSqlQuery query(db);
    const QStringList columns = Columns();
    QStringList marks;
    // One placeholder per column, so 26 marks for the 26 values Values returns.
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    query.prepare(QStringLiteral("INSERT INTO Kontrola (%1) VALUES (%2)")
                      .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const QVariant& value : Values(row))
        query.addBindValue(value);
    if (!query.exec())
        return Failed<Id>(query, engineError);
    // The new ID is read before the counts are written, since each count row carries it in
    // ID_Kontroly.
    const int64_t id = query.lastInsertId().toLongLong();
    query.finish();

    query.prepare(QStringLiteral(
        "INSERT INTO Kontrola_Spektrum (ID_Kontroly, Poradi, Druh, Cislo, Real_Cas, Live_Cas, "
        "Kanal_Od, Kanal_Do, Impulzy, Data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The one prepared insert serves every count, each pass binding its ten values in column
    // order; an empty counts list stores the check alone.
    int order = 0;
    for (const CheckCount& count : counts) {
        query.addBindValue(qlonglong(id));
        // Poradi counts from 1 across all kinds, so Counts returns them in the order given here.
        query.addBindValue(++order);
        query.addBindValue(CountKindText(count.kind));
        query.addBindValue(count.number);
        query.addBindValue(double(count.realTime));
        query.addBindValue(double(count.liveTime));
        query.addBindValue(count.firstChannel);
        query.addBindValue(count.lastChannel);
        query.addBindValue(count.windowCounts);
        // An empty spectrum is stored as NULL rather than a packed empty blob; Counts leaves the
        // spectrum empty for NULL.
        query.addBindValue(count.spectrum.empty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                  : QVariant(StoredSpectra::Pack(count.spectrum)));
        // A failure stops at that count; the rows already inserted stay until the caller rolls
        // back its transaction.
        if (!query.exec())
            return Failed<Id>(query, engineError);
    }
    query.finish();
    return id;
}

std::optional<std::vector<CheckRow>> Between(const QSqlDatabase& db, const QDateTime& from,
                                             const QDateTime& to, std::optional<CheckKind> kind,
                                             QString* engineError) {
    using Rows = std::optional<std::vector<CheckRow>>;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The optional Druh filter adds a third placeholder, bound after the two times so positions
    // match. Datum is compared as text, so the range holds only while DateTimeText gives text that
    // sorts in time order; from the first of a month to the first of the next selects that month.
    query.prepare(QStringLiteral("SELECT ID, %1 FROM Kontrola WHERE Datum >= ? AND Datum < ?%2 "
                                 "ORDER BY Datum, ID")
                      .arg(Columns().join(QStringLiteral(", ")),
                           kind ? QStringLiteral(" AND Druh = ?") : QString()));
    query.addBindValue(Database::DateTimeText(from));
    query.addBindValue(Database::DateTimeText(to));
    if (kind)
        query.addBindValue(KindText(*kind));
    if (!query.exec())
        return Failed<Rows>(query, engineError);
    std::vector<CheckRow> rows;
    while (query.next()) {
        CheckRow row;
        int i = 0;
        // i walks the select list: ID first, then Columns() in order, so each read below must stay
        // in step with Columns and Values.
        row.id = query.value(i++).toLongLong();
        // Any Druh other than chi2 reads as Daily.
        row.kind = query.value(i++).toString() == KindText(CheckKind::ChiSquare)
                       ? CheckKind::ChiSquare
                       : CheckKind::Daily;
        row.time = Database::DateTimeFromText(query.value(i++).toString());
        row.user = query.value(i++).toString();
        row.source = query.value(i++).toString();
        row.peakCentre = query.value(i++).toInt();
        row.firstChannel = query.value(i++).toInt();
        row.lastChannel = query.value(i++).toInt();
        for (const auto& column : ValueColumns)
            row.*column.second = DoubleOf(query.value(i++));
        row.countNumber = query.value(i++).toInt();
        for (const auto& column : VerdictColumns)
            row.*column.second = VerdictOf(query.value(i++));
        row.limits = query.value(i++).toString();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::vector<CheckCount>> Counts(const QSqlDatabase& db, int64_t checkId,
                                              QString* engineError) {
    using Result = std::optional<std::vector<CheckCount>>;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT Druh, Cislo, Real_Cas, Live_Cas, Kanal_Od, Kanal_Do, "
                                 "Impulzy, Data FROM Kontrola_Spektrum WHERE ID_Kontroly = ? "
                                 "ORDER BY Poradi"));
    query.addBindValue(qlonglong(checkId));
    if (!query.exec())
        return Failed<Result>(query, engineError);
    std::vector<CheckCount> counts;
    while (query.next()) {
        CheckCount count;
        // Unknown Druh text reads as Repeat; the times are narrowed back to float, as CheckCount
        // holds them.
        count.kind = CountKindOf(query.value(0).toString());
        count.number = query.value(1).toInt();
        count.realTime = float(query.value(2).toDouble());
        count.liveTime = float(query.value(3).toDouble());
        count.firstChannel = query.value(4).toInt();
        count.lastChannel = query.value(5).toInt();
        count.windowCounts = query.value(6).toInt();
        // Only a non-NULL Data is unpacked, so a count stored without a spectrum returns with an
        // empty one.
        if (!query.value(7).isNull())
            count.spectrum = StoredSpectra::Unpack(query.value(7).toByteArray());
        counts.push_back(std::move(count));
    }
    return counts;
}

} // namespace CheckTable
