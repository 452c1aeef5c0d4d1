/*
 * Exports stored results into a CSV file and a JSON file in one pass over the database.
 * ForEachResult runs the list's query over the Result table, attaches stored spectra and daily
 * checks where those tables exist, and hands each row to a visitor. WriteFiles writes the CSV
 * header and the JSON head, then a CSV line and a JSON element per row, then the JSON tail. It
 * commits the CSV before the JSON. Compute evaluates each row again from its stored values, so
 * both files carry the same verdict, shares and uncertainty.
 */
#include "export/ResultsExport.h"

#include "archive/ResultsGridModel.h"
#include "core/AtomicFile.h"
#include "measurement/CountingUncertainty.h"
#include "methods/MethodCatalogue.h"
#include "records/Database.h"
#include "records/RecordIds.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <charconv>
#include <cstdlib>

namespace ResultsExport {

namespace {

// A fixed Czech locale, so shown percentages use a decimal comma whatever the system locale is.
const QLocale Czech(QLocale::Czech, QLocale::CzechRepublic);

// Column positions in ResultsGridModel::ColumnNames() (the table's order).
enum Column {
    ID,
    Datum_Mereni,
    Uzivatel_M,
    Nazev_Kitu,
    Metoda,
    Nuklid,
    Spod_1,
    Spod_2,
    Horn_1,
    Horn_2,
    Cistota,
    Necistota,
    Pozadi,
    Par_1,
    Par_2,
    Spod_3,
    Horn_3
};

// A NULL value reads as 0, so a missing rate enters the evaluation as zero. The double is narrowed
// to the single that the record holds.
float Single(const QVariant& value) {
    return value.isNull() ? 0.0f : float(value.toDouble());
}

ResultRecord RecordOf(const QVariantList& c) {
    ResultRecord r;
    r.ID = int32_t(c[ID].toLongLong());
    r.Datum_Mereni = Database::DateTimeFromText(c[Datum_Mereni].toString());
    r.Uzivatel_M = c[Uzivatel_M].toString();
    r.Nazev_Kitu = c[Nazev_Kitu].toString();
    r.Metoda = int32_t(c[Metoda].toLongLong());
    r.Nuklid = c[Nuklid].toString();
    r.Spod_1 = Single(c[Spod_1]);
    r.Spod_2 = Single(c[Spod_2]);
    r.Spod_3 = Single(c[Spod_3]);
    r.Horn_1 = Single(c[Horn_1]);
    r.Horn_2 = Single(c[Horn_2]);
    r.Horn_3 = Single(c[Horn_3]);
    r.Cistota = Single(c[Cistota]);
    r.Necistota = Single(c[Necistota]);
    r.Par_1 = Single(c[Par_1]);
    r.Par_2 = Single(c[Par_2]);
    r.Pozadi = Single(c[Pozadi]);
    return r;
}

// "Radiochemická čistota je :" -> "Radiochemická čistota".
QString QuantityName(QString caption) {
    caption = caption.trimmed();
    if (caption.endsWith(u':'))
        caption.chop(1);
    caption = caption.trimmed();
    // Trimmed again after the colon goes, so "X je :" loses its " je" as well.
    if (caption.endsWith(QStringLiteral(" je")))
        caption.chop(3);
    return caption.trimmed();
}

// The single's shortest decimal text, read back as a double: JSON then shows 0.1, not
// 0.100000001490116.
double ShortestDouble(float value) {
    char buffer[64];
    // One byte is left for the terminator that strtod needs.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, value).ptr;
    *end = '\0';
    return std::strtod(buffer, nullptr);
}

QJsonValue JsonNumber(float value) {
    return QJsonValue(ShortestDouble(value));
}

QJsonValue JsonQuantity(const PurityComputation::Quantity& q) {
    return q.known ? JsonNumber(q.value) : QJsonValue(QJsonValue::Null);
}

// A text field for a spreadsheet: quoted when it holds the separator, a quote or a line end.
// A text that a spreadsheet would take for a formula (=, +, -, @ first) gets an apostrophe in
// front, so that a kit or user name never runs as one.
QString CsvText(const QString& value) {
    QString text = value;
    // Besides =, +, - and @, a leading tab or CR also gets the apostrophe. The apostrophe is added
    // before quoting, so it ends up inside the quotes. Examples: =1+1 becomes '=1+1, a;b becomes
    // "a;b", and a"b becomes "a""b".
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
        text.prepend(u'\'');
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') ||
        text.contains(u'\r')) {
        text.replace(u'"', QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

QString CsvShown(const PurityComputation::Quantity& q) {
    // Unknown (a sum of zero): an empty cell, which a spreadsheet leaves out of its sums.
    return q.known ? PurityComputation::Shown(q.value, Czech) : QString();
}

QString IsoTime(const QDateTime& when) {
    // Converting to a fixed offset equal to the value's own keeps the same moment, and the ISO
    // text then carries that offset. An invalid time gives the empty text.
    return when.isValid() ? when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate)
                          : QString();
}

// IDs and methods go out as integers and text columns as text. Every other column passes through
// the single's shortest text, so a stored 0.1 appears as 0.1.
QJsonValue StoredValue(const QVariant& value, int column) {
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (column) {
    case ID:
    case Metoda:
        return QJsonValue(value.toLongLong());
    case Datum_Mereni:
    case Uzivatel_M:
    case Nazev_Kitu:
    case Nuklid:
        return QJsonValue(value.toString());
    default:
        return JsonNumber(float(value.toDouble()));
    }
}

// Header and lines always carry this many name and value pairs, blank for a method with fewer
// shares, so every line has the same number of fields. Only the first SecondaryColumns shares get
// columns.
constexpr int SecondaryColumns = 3; // the most any method shows

} // namespace

// Runs one SELECT of the grid's columns, with the query's WHERE and ORDER clauses, and binds
// query.values() by position. It calls visit once per row, in the list's order. On a failed
// prepare, execution or fetch it returns false, with the driver's text in error when error is
// given. visit may already have run for the earlier rows.
bool ForEachResult(const QSqlDatabase& db, const ResultsQuery& query,
                   const std::function<void(const StoredResult&)>& visit, QString* error) {
    const QStringList& names = ResultsGridModel::ColumnNames();
    QSqlQuery q(db);
    // Forward-only: each row is visited once, so the driver need not keep the rows already passed.
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM Result") + query.whereClause() + query.orderClause())) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (const QVariant& value : query.values())
        q.addBindValue(value);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // What is kept beside the rows, in the tables a file of this build has.
    const QStringList tables = db.tables();
    const bool spectra = tables.contains(QStringLiteral("Spektrum"), Qt::CaseInsensitive);
    const bool checks = tables.contains(QStringLiteral("Vysledek_Kontrola"), Qt::CaseInsensitive);
    // One StoredResult serves every row. counts and check are reset for each row, so a row without
    // spectra or a check never carries the previous row's.
    StoredResult result;
    result.columns.resize(names.size());
    while (q.next()) {
        for (int c = 0; c < int(names.size()); ++c)
            result.columns[c] = q.value(c);
        result.record = RecordOf(result.columns);
        result.counts.clear();
        result.check.reset();
        // Spectra and checks are loaded only for an ID that RecordIds::Usable accepts. A load that
        // yields nothing leaves counts empty and check unset.
        const std::optional<int32_t> id = RecordIds::Usable(result.columns[ID]);
        if (id && spectra)
            if (auto counts = StoredSpectra::Load(db, *id, nullptr))
                result.counts = std::move(*counts);
        if (id && checks)
            if (auto check = CheckTable::LoadResultCheck(
                    db, *id, result.columns[Datum_Mereni].toString(), nullptr))
                result.check = *check;
        visit(result);
    }
    // next() returns false both at the end and on a failure; lastError tells the two apart.
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

// Evaluates the record again from its six rates and its stored Cistota and Necistota. The
// secondary names are padded with empty names up to the evaluation's share count, so indexing the
// names by share index stays in range. uncertainty stays unset when CountingUncertainty reports
// nothing available.
Computed Compute(const ResultRecord& r, const std::vector<StoredCount>& counts) {
    Computed c;
    c.methodName = MethodCatalogue::MethodName(r.Metoda);
    MethodCatalogue::Rates rates;
    rates.Spod_1 = r.Spod_1;
    rates.Spod_2 = r.Spod_2;
    rates.Spod_3 = r.Spod_3;
    rates.Horn_1 = r.Horn_1;
    rates.Horn_2 = r.Horn_2;
    rates.Horn_3 = r.Horn_3;
    c.evaluation = PurityComputation::Evaluate(r.Metoda, rates, r.Cistota, r.Necistota,
                                               PurityComputation::Occasion::Stored, Czech);
    const MethodCatalogue::MethodWords words = MethodCatalogue::Words(r.Metoda);
    c.decidingName = QuantityName(words.deciding);
    for (const QString& caption : words.secondary)
        c.secondaryNames << QuantityName(caption);
    while (c.secondaryNames.size() < qsizetype(c.evaluation.secondary.size()))
        c.secondaryNames << QString();
    const CountingUncertainty::Outcome u = CountingUncertainty::Compute(r, counts);
    if (u.available)
        c.uncertainty = u.deciding.expanded;
    return c;
}

// A fixed code, written to JSON beside VerdictText. Every verdict other than Pass or Fail gives
// NELZE_VYHODNOTIT.
QString VerdictCode(PurityComputation::Verdict verdict) {
    switch (verdict) {
    case PurityComputation::Verdict::Pass:
        return QStringLiteral("VYHOVUJE");
    case PurityComputation::Verdict::Fail:
        return QStringLiteral("NEVYHOVUJE");
    case PurityComputation::Verdict::CannotEvaluate:
        break;
    }
    return QStringLiteral("NELZE_VYHODNOTIT");
}

// Fixed notation with just the digits the single needs to read back, then a comma for the point:
// 0.5f gives "0,5" and 0.001f gives "0,001". The buffer holds the longest fixed single.
QString CsvNumber(float value) {
    char buffer[128];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    text.replace(u'.', u',');
    return text;
}

// The columns must match CsvLine's fields one for one: the fixed columns, then SecondaryColumns
// pairs, then the verdict, the uncertainty and the daily check.
QByteArray CsvHeader() {
    QStringList header{QStringLiteral("ID"),           QStringLiteral("Čas měření"),
                       QStringLiteral("Měřil"),        QStringLiteral("Kit"),
                       QStringLiteral("Metoda"),       QStringLiteral("Název metody"),
                       QStringLiteral("Nuklid"),       QStringLiteral("Spod_1 [1/s]"),
                       QStringLiteral("Horn_1 [1/s]"), QStringLiteral("Spod_2 [1/s]"),
                       QStringLiteral("Horn_2 [1/s]"), QStringLiteral("Spod_3 [1/s]"),
                       QStringLiteral("Horn_3 [1/s]"), QStringLiteral("Pozadí [1/s]"),
                       QStringLiteral("Cistota"),      QStringLiteral("Necistota"),
                       QStringLiteral("Par_1"),        QStringLiteral("Par_2"),
                       QStringLiteral("Veličina"),     QStringLiteral("Hodnota [%]")};
    for (int i = 1; i <= SecondaryColumns; ++i)
        header << QStringLiteral("Podíl %1").arg(i) << QStringLiteral("Podíl %1 [%]").arg(i);
    header << QStringLiteral("Verdikt") << QStringLiteral("Nejistota [%]")
           << QStringLiteral("Denní kontrola");
    return QByteArray("\xEF\xBB\xBF") + header.join(u';').toUtf8() + "\r\n";
}

// A NULL column gives an empty cell rather than 0, even though RecordOf made it 0 for the
// evaluation.
QByteArray CsvLine(const StoredResult& result) {
    const QVariantList& c = result.columns;
    const Computed computed = Compute(result.record, result.counts);
    auto number = [&c](int column) {
        return c[column].isNull() ? QString() : CsvNumber(float(c[column].toDouble()));
    };
    auto integer = [&c](int column) {
        return c[column].isNull() ? QString() : QString::number(c[column].toLongLong());
    };
    const QDateTime when = result.record.Datum_Mereni;
    // A stored time that DateTimeFromText cannot read is written as its raw text, quoted as
    // needed. Kit and nuclide names are trimmed; user names are written as stored.
    QStringList fields{integer(ID),
                       c[Datum_Mereni].isNull()
                           ? QString()
                           : (when.isValid() ? when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                             : CsvText(c[Datum_Mereni].toString())),
                       CsvText(c[Uzivatel_M].toString()),
                       CsvText(c[Nazev_Kitu].toString().trimmed()),
                       integer(Metoda),
                       CsvText(computed.methodName),
                       CsvText(c[Nuklid].toString().trimmed()),
                       number(Spod_1),
                       number(Horn_1),
                       number(Spod_2),
                       number(Horn_2),
                       number(Spod_3),
                       number(Horn_3),
                       number(Pozadi),
                       number(Cistota),
                       number(Necistota),
                       number(Par_1),
                       number(Par_2),
                       CsvText(computed.decidingName),
                       CsvShown(computed.evaluation.deciding)};
    for (int i = 0; i < SecondaryColumns; ++i) {
        if (i < int(computed.evaluation.secondary.size())) {
            // After Compute's padding, secondaryNames has at least as many entries as
            // evaluation.secondary, so index i is in range.
            fields << CsvText(computed.secondaryNames[i])
                   << CsvShown(computed.evaluation.secondary[size_t(i)]);
        } else {
            fields << QString() << QString();
        }
    }
    // The uncertainty is shown like the other percentages, in the Czech locale. It is blank when
    // it was not computed, and the check cell is blank when no check was stored.
    fields << CsvText(PurityComputation::VerdictText(computed.evaluation.verdict))
           << (computed.uncertainty ? PurityComputation::Shown(float(*computed.uncertainty), Czech)
                                    : QString())
           << (result.check ? CheckTable::StatusText(result.check->status) : QString());
    return fields.join(u';').toUtf8() + "\r\n";
}

// Writes the file's opening by hand, so that WriteFiles can then add the results one at a time.
// For mode 1 the selection lists the from bound from midnight of its day, the to bound exactly,
// and the kits. For any other mode the selection is just "vse": true.
QByteArray JsonHead(const JsonContext& context) {
    QJsonObject selection;
    if (context.query.mode == 1) {
        selection.insert(QStringLiteral("od"),
                         Database::DateTimeText(QDateTime(context.query.from.date(), QTime(0, 0))));
        selection.insert(QStringLiteral("do"), Database::DateTimeText(context.query.to));
        selection.insert(QStringLiteral("kity"), QJsonArray::fromStringList(context.query.kits));
    } else {
        selection.insert(QStringLiteral("vse"), true);
    }
    // The head is an object without its closing brace; the results follow as its last member.
    QByteArray head = "{\n";
    auto member = [&head](const char* name, const QJsonValue& value) {
        QJsonObject one{{QLatin1String(name), value}};
        QByteArray text = QJsonDocument(one).toJson(QJsonDocument::Compact);
        // Drops the outer braces of the one-member object: {"verze":1} becomes "verze":1.
        head += "  " + text.mid(1, text.size() - 2) + ",\n";
    };
    member("format", QStringLiteral("tavorin-vysledky"));
    member("verze", 1);
    member("vytvoreno", IsoTime(context.created));
    member("program", context.program);
    member("vyber", selection);
    head += "  \"vysledky\": [";
    return head;
}

// Builds one array element as compact JSON. The stored columns go under ulozeno, keyed by grid
// column name; the fresh evaluation goes under vypocet; the daily check, or null, goes under
// kontrola. first decides whether a comma comes before the element, so the array stays valid for
// any count.
QByteArray JsonResult(const StoredResult& result, bool first) {
    const QStringList& names = ResultsGridModel::ColumnNames();
    QJsonObject stored;
    for (int c = 0; c < int(names.size()); ++c)
        stored.insert(names[c], StoredValue(result.columns[c], c));

    const Computed computed = Compute(result.record, result.counts);
    const PurityComputation::Evaluation& e = computed.evaluation;
    QJsonArray shares;
    for (size_t i = 0; i < e.secondary.size(); ++i)
        shares.append(QJsonObject{{QStringLiteral("nazev"), computed.secondaryNames[qsizetype(i)]},
                                  {QStringLiteral("hodnota"), JsonQuantity(e.secondary[i])}});
    QJsonObject evaluation{
        {QStringLiteral("metoda"), computed.methodName},
        {QStringLiteral("velicina"), computed.decidingName},
        {QStringLiteral("hodnota"), JsonQuantity(e.deciding)},
        {QStringLiteral("podily"), shares},
        {QStringLiteral("verdikt"), VerdictCode(e.verdict)},
        {QStringLiteral("verdikt_text"), PurityComputation::VerdictText(e.verdict)},
        {QStringLiteral("nejistota"), computed.uncertainty
                                          ? JsonNumber(float(*computed.uncertainty))
                                          : QJsonValue(QJsonValue::Null)}};
    // The day's daily check of the detector the result was measured with, as kept with it.
    QJsonValue check(QJsonValue::Null);
    if (result.check)
        check = QJsonObject{{QStringLiteral("stav"), CheckTable::StatusText(result.check->status)},
                            {QStringLiteral("id"), result.check->checkId
                                                       ? QJsonValue(qint64(*result.check->checkId))
                                                       : QJsonValue(QJsonValue::Null)},
                            {QStringLiteral("pokracovano"), result.check->goneOn}};
    const QJsonObject row{{QStringLiteral("ulozeno"), stored},
                          {QStringLiteral("cas_mereni"), IsoTime(result.record.Datum_Mereni)},
                          {QStringLiteral("vypocet"), evaluation},
                          {QStringLiteral("kontrola"), check}};
    return QByteArray(first ? "\n    " : ",\n    ") +
           QJsonDocument(row).toJson(QJsonDocument::Compact);
}

QByteArray JsonTail(int count) {
    // Closes the array and the object that JsonHead opened and adds the count. With no results,
    // the head's "[" is closed at once, giving "vysledky": [].
    return QByteArray(count > 0 ? "\n  ],\n" : "],\n") +
           "  \"pocet\": " + QByteArray::number(count) + "\n}\n";
}

QString BaseName(const QDateTime& when) {
    return QStringLiteral("Vysledky_") + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

// Creates the folder, opens both AtomicFiles, streams every row into both, then commits the CSV
// and then the JSON. Each failure returns at once with ok false and that failure's error; a read
// failure returns before either file is committed. count holds the rows visited, even when a later
// step fails.
Written WriteFiles(const QSqlDatabase& db, const ResultsQuery& query, const QString& folder,
                   const QString& baseName, const JsonContext& context) {
    Written written;
    written.csvPath = QDir(folder).filePath(baseName + QStringLiteral(".csv"));
    written.jsonPath = QDir(folder).filePath(baseName + QStringLiteral(".json"));
    if (!QDir().mkpath(folder)) {
        written.error =
            QStringLiteral("Složku %1 nelze vytvořit.").arg(QDir::toNativeSeparators(folder));
        return written;
    }
    AtomicFile csv(written.csvPath);
    AtomicFile json(written.jsonPath);
    if (!csv.open()) {
        written.error = csv.errorString();
        return written;
    }
    if (!json.open()) {
        written.error = json.errorString();
        return written;
    }
    csv.write(CsvHeader());
    json.write(JsonHead(context));
    QString engineError;
    const bool read = ForEachResult(
        db, query,
        [&](const StoredResult& result) {
            csv.write(CsvLine(result));
            // count is still 0 for the first row, which tells JsonResult to leave out the leading
            // comma.
            json.write(JsonResult(result, written.count == 0));
            ++written.count;
        },
        &engineError);
    if (!read) {
        written.error =
            QStringLiteral("Výsledky se nepodařilo přečíst z databáze (%1).").arg(engineError);
        return written;
    }
    json.write(JsonTail(written.count));
    // The CSV commits first, so a failing JSON commit returns with the CSV already committed.
    if (!csv.commit()) {
        written.error = csv.errorString();
        return written;
    }
    if (!json.commit()) {
        written.error = json.errorString();
        return written;
    }
    written.ok = true;
    return written;
}

} // namespace ResultsExport
