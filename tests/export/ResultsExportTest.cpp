/*
 * Checks the results export written by ResultsExport::WriteFiles and
 * ListedResultsExport::ExportListed against rows stored through the fixture. The CSV must read
 * back the way a spreadsheet with Czech settings reads a ';' file, and the JSON must carry every
 * stored column plus the evaluation that ResultsExport::Compute gives for the row. ParseCsv and
 * CzechNumber do that reading, while WriteAll, ReadCsv and ReadJson tie the export to the
 * fixture's results database and EXPORT folder. The tests cover every method code, the selection
 * and its order, NULL columns, text that looks like a formula, number formatting, and a failed
 * export that leaves no file behind.
 */
#include "../archive/ArchiveFixture.h"

#include "core/ProgramName.h"
#include "export/ListedResultsExport.h"
#include "export/ResultsExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace {

// A CSV reader as a spreadsheet reads ";" files: quoted fields with doubled quotes inside.
std::vector<QStringList> ParseCsv(const QString& text) {
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // This is a single pass with one flag. Inside quotes, only a doubled quote and the closing
    // quote are special, so ';' and line ends there stay in the field.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote: for a""b the field gets a"b,
            // and the index skips the second quote.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Anything left over means the last line lacked CR LF. That text is then missing from the
    // returned rows.
    EXPECT_TRUE(field.isEmpty() && row.isEmpty()) << "the last line has no CR LF";
    return rows;
}

// A number as a Czech spreadsheet reads it: decimal comma, nothing else.
float CzechNumber(const QString& text) {
    bool ok = false;
    // The Czech locale accepts the decimal comma. The check after it fails any cell holding a dot,
    // so 0.1 written with a dot never passes.
    const double value = QLocale(QLocale::Czech).toDouble(text, &ok);
    EXPECT_TRUE(ok) << text.toStdString();
    EXPECT_FALSE(text.contains(u'.')) << text.toStdString();
    // The value is narrowed to float so it compares exactly with the float columns of
    // ResultRecord.
    return float(value);
}

class ResultsExportTest : public ArchiveFixture {
protected:
    QString exportFolder() const { return folder.path() + QStringLiteral("/EXPORT"); }

    // With the default empty query, every stored row is written. The JSON context takes the
    // fixture clock's time, a fixed program string and the same query, and both files get the base
    // name vysledky in EXPORT.
    ResultsExport::Written WriteAll(const ResultsQuery& query = {}) {
        ResultsExport::JsonContext context{clock.now(), QStringLiteral("Tavorin_2k 1.0.0"), query};
        return ResultsExport::WriteFiles(data2.handle(), query, exportFolder(),
                                         QStringLiteral("vysledky"), context);
    }
    std::vector<QStringList> ReadCsv(const QString& path) {
        const QByteArray bytes = ReadAll(path);
        // The BOM is checked and cut off before decoding, so the first header reads ID rather than
        // the BOM followed by ID.
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a BOM";
        return ParseCsv(QString::fromUtf8(bytes.mid(3)));
    }
    QJsonObject ReadJson(const QString& path) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(ReadAll(path), &error);
        // A parse error fails the test, but the object is still returned, possibly empty.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        return document.object();
    }
};

// Every method code, so every scheme of the catalogue; the rates of each give known shares.
std::vector<::StoredResult> OneOfEachMethod() {
    std::vector<::StoredResult> rows;
    // Codes 1 to 13 are stored once each, with the ID equal to the code. Their times run from
    // 08:01 to 08:13, so time order and ID order agree.
    for (int code = 1; code <= 13; ++code) {
        ::StoredResult r;
        r.id = code;
        // Width 2 with fill '0' gives 08:01:00 for code 1 and 08:13:00 for code 13.
        r.when = QStringLiteral("2026-03-14 08:%1:00").arg(code, 2, 10, QChar(u'0'));
        r.method = code;
        r.kit = QStringLiteral(" Kit %1").arg(code);
        // Every code gets the same counts. The pairs 10 + 90 and 95 + 5 sum to 100 and 4 + 1 sums
        // to 5, so the shares worked by hand below come out as whole percentages.
        r.spod1 = 10;
        r.horn1 = 90;
        r.spod2 = 95;
        r.horn2 = 5;
        r.spod3 = 4;
        r.horn3 = 1;
        r.cistota = 80;
        r.necistota = 10;
        rows.push_back(r);
    }
    return rows;
}

} // namespace

TEST_F(ResultsExportTest, EveryMethodFamilyGoesToCsvAndJsonWithTheProgramsEvaluation) {
    std::vector<::StoredResult> rows = OneOfEachMethod();
    // The kit name mixes Czech letters, the ';' separator and quotes, so the CSV must quote the
    // field and double its quotes for ParseCsv to read it back whole.
    rows[0].kit = QStringLiteral(" Pertechnetát; \"čištěný\" ŽŮ"); // Czech, ";" and quotes
    // 0.1f widened to double is not exactly 0.1, yet the JSON is compared with 0.1 below. That
    // holds only if the export writes the float's short decimal form.
    rows[0].pozadi = 0.1f;
    for (const auto& r : rows)
        Store(r);
    // Code 1 with nothing counted: its share is unknown.
    ::StoredResult unknown;
    unknown.id = 14;
    unknown.when = QStringLiteral("2026-03-14 09:00:00");
    // Both counts are zero, so the code-1 share would be 0 / 0 and has no value.
    unknown.spod1 = unknown.horn1 = 0;
    Store(unknown);

    const ResultsExport::Written written = WriteAll();
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    // Fourteen rows: the thirteen codes plus the unknown one.
    EXPECT_EQ(written.count, 14);

    const std::vector<QStringList> csv = ReadCsv(written.csvPath);
    // The header plus 14 rows.
    ASSERT_EQ(csv.size(), 15u);
    const QStringList& header = csv[0];
    const int columns = int(header.size());
    // col finds a header by its exact text and fails the test when it is absent.
    auto col = [&header](const char* name) {
        const int at = int(header.indexOf(QString::fromUtf8(name)));
        EXPECT_GE(at, 0) << name;
        return at;
    };
    // Every line has as many fields as the header, even when its shares are empty, so the columns
    // stay aligned.
    for (const QStringList& line : csv)
        EXPECT_EQ(line.size(), columns);

    const QJsonObject json = ReadJson(written.jsonPath);
    EXPECT_EQ(json[QStringLiteral("format")].toString(), QStringLiteral("tavorin-vysledky"));
    EXPECT_EQ(json[QStringLiteral("pocet")].toInt(), 14);
    const QJsonArray results = json[QStringLiteral("vysledky")].toArray();
    ASSERT_EQ(results.size(), 14);

    // CSV line i + 1 and JSON entry i describe the same row. The record rebuilt from the JSON
    // stored columns is evaluated again with Compute, so both files are checked against the
    // program's own evaluation rather than against copied numbers.
    for (int i = 0; i < 14; ++i) {
        const QStringList& line = csv[size_t(i) + 1];
        const QJsonObject result = results[i].toObject();
        const QJsonObject stored = result[QStringLiteral("ulozeno")].toObject();
        const QJsonObject computed = result[QStringLiteral("vypocet")].toObject();
        const ResultRecord record = [&] {
            ResultRecord r;
            r.Metoda = stored[QStringLiteral("Metoda")].toInt();
            r.Spod_1 = float(stored[QStringLiteral("Spod_1")].toDouble());
            r.Spod_2 = float(stored[QStringLiteral("Spod_2")].toDouble());
            r.Spod_3 = float(stored[QStringLiteral("Spod_3")].toDouble());
            r.Horn_1 = float(stored[QStringLiteral("Horn_1")].toDouble());
            r.Horn_2 = float(stored[QStringLiteral("Horn_2")].toDouble());
            r.Horn_3 = float(stored[QStringLiteral("Horn_3")].toDouble());
            r.Cistota = float(stored[QStringLiteral("Cistota")].toDouble());
            r.Necistota = float(stored[QStringLiteral("Necistota")].toDouble());
            return r;
        }();
        const ResultsExport::Computed expected = ResultsExport::Compute(record);
        const auto& e = expected.evaluation;
        SCOPED_TRACE("method " + std::to_string(record.Metoda));

        // Every stored column, as stored.
        EXPECT_EQ(stored.size(), 17);
        EXPECT_EQ(stored[QStringLiteral("ID")].toInt(), i + 1);
        EXPECT_EQ(line[col("ID")], QString::number(i + 1));
        // Exact float equality holds only if the CSV keeps enough digits for the value to read
        // back unchanged.
        EXPECT_EQ(CzechNumber(line[col("Spod_1 [1/s]")]), record.Spod_1);
        EXPECT_EQ(CzechNumber(line[col("Horn_2 [1/s]")]), record.Horn_2);
        EXPECT_EQ(CzechNumber(line[col("Cistota")]), record.Cistota);

        // The deciding value, the shares and the verdict as the program evaluates the row.
        EXPECT_EQ(computed[QStringLiteral("verdikt_text")].toString(),
                  PurityComputation::VerdictText(e.verdict));
        EXPECT_EQ(line[col("Verdikt")], PurityComputation::VerdictText(e.verdict));
        EXPECT_EQ(line[col("Veličina")], expected.decidingName);
        if (e.deciding.known) {
            EXPECT_EQ(float(computed[QStringLiteral("hodnota")].toDouble()), e.deciding.value);
            // The CSV writes the deciding value with two decimals (90,00 below), hence the 0.005
            // tolerance, while the JSON matches the float exactly.
            EXPECT_NEAR(CzechNumber(line[col("Hodnota [%]")]), e.deciding.value, 0.005);
        } else {
            EXPECT_TRUE(computed[QStringLiteral("hodnota")].isNull());
            // An unknown value is an empty cell in the CSV and null in the JSON, never 0.
            EXPECT_EQ(line[col("Hodnota [%]")], QString());
        }
        const QJsonArray shares = computed[QStringLiteral("podily")].toArray();
        ASSERT_EQ(size_t(shares.size()), e.secondary.size());
        for (size_t s = 0; s < e.secondary.size(); ++s) {
            const QJsonValue value = shares[qsizetype(s)].toObject()[QStringLiteral("hodnota")];
            // Share s sits 2 × s columns after "Podíl 1 [%]", so one other column lies between
            // neighbouring shares.
            const QString cell = line[col("Podíl 1 [%]") + 2 * int(s)];
            if (e.secondary[s].known) {
                EXPECT_EQ(float(value.toDouble()), e.secondary[s].value);
                EXPECT_NEAR(CzechNumber(cell), e.secondary[s].value, 0.005);
            } else {
                EXPECT_TRUE(value.isNull());
                EXPECT_EQ(cell, QString());
            }
        }
        // Rows stored without their counts have no counting uncertainty: its place is there,
        // empty, and no daily check was kept with them.
        EXPECT_TRUE(computed.contains(QStringLiteral("nejistota")));
        EXPECT_TRUE(computed[QStringLiteral("nejistota")].isNull());
        EXPECT_EQ(line[col("Nejistota [%]")], QString());
        EXPECT_TRUE(result[QStringLiteral("kontrola")].isNull());
        EXPECT_EQ(line[col("Denní kontrola")], QString());
    }

    // Worked by hand: code 1 is the upper share, 90 / (10 + 90); under 80 %? No: it passes.
    EXPECT_EQ(csv[1][col("Hodnota [%]")], QStringLiteral("90,00"));
    EXPECT_EQ(
        results[0].toObject()[QStringLiteral("vypocet")].toObject()[QStringLiteral("verdikt")],
        QStringLiteral("VYHOVUJE"));
    // Code 10: three shares, 10 %, 5 %, 20 %, and an RCP of 65 % under the 80 % asked for.
    const QJsonObject code10 = results[9].toObject()[QStringLiteral("vypocet")].toObject();
    EXPECT_EQ(code10[QStringLiteral("velicina")].toString(), QStringLiteral("RCP"));
    EXPECT_FLOAT_EQ(float(code10[QStringLiteral("hodnota")].toDouble()), 65.0f);
    EXPECT_EQ(code10[QStringLiteral("verdikt")].toString(), QStringLiteral("NEVYHOVUJE"));
    // The unknown share: the row cannot be judged.
    EXPECT_EQ(
        results[13].toObject()[QStringLiteral("vypocet")].toObject()[QStringLiteral("verdikt")],
        QStringLiteral("NELZE_VYHODNOTIT"));
    // The CSV holds the verdict text, while the JSON verdict field holds the key.
    EXPECT_EQ(csv[14][col("Verdikt")], QStringLiteral("Vzorek NELZE VYHODNOTIT !"));

    // The Czech kit name whole, its ";" and quotes kept; the stored leading space only in JSON.
    EXPECT_EQ(csv[1][col("Kit")], QStringLiteral("Pertechnetát; \"čištěný\" ŽŮ"));
    EXPECT_EQ(
        results[0].toObject()[QStringLiteral("ulozeno")].toObject()[QStringLiteral("Nazev_Kitu")],
        QStringLiteral(" Pertechnetát; \"čištěný\" ŽŮ"));
    // The stored 2026-03-14 08:01:00 is written in the CSV as dd.MM.yyyy HH:mm:ss.
    EXPECT_EQ(csv[1][col("Čas měření")], QStringLiteral("14.03.2026 08:01:00"));
    // The background appears in the CSV in its short form with a comma: 0,1.
    EXPECT_EQ(csv[1][col("Pozadí [1/s]")], QStringLiteral("0,1"));
    EXPECT_EQ(results[0].toObject()[QStringLiteral("ulozeno")].toObject()[QStringLiteral("Pozadi")],
              0.1);
}

TEST_F(ResultsExportTest, OnlyTheSelectionInItsOrder) {
    // Only ID 3 passes. IDs 1 and 4 fall on other days, ID 2's kit is MIBI, and ID 3 matches MAA
    // by part of its name.
    Store(1, QStringLiteral("2026-03-12 10:00:00"), QStringLiteral(" MAA"));
    Store(2, QStringLiteral("2026-03-13 10:00:00"), QStringLiteral(" MIBI"));
    Store(3, QStringLiteral("2026-03-13 09:00:00"), QStringLiteral(" MAA 2"));
    Store(4, QStringLiteral("2026-03-14 10:00:00"), QStringLiteral(" MAA"));
    ResultsQuery query;
    query.mode = 1;
    // With mode 1, the 12:00 start does not exclude ID 3, stored at 09:00, and the JSON reports
    // the start as 00:00:00, so this mode selects whole days.
    query.from = QDateTime(QDate(2026, 3, 13), QTime(12, 0));
    query.to = QDateTime(QDate(2026, 3, 13), QTime(23, 59, 59));
    query.kits = {QStringLiteral("MAA")};

    const auto written = WriteAll(query);
    ASSERT_TRUE(written.ok);
    const auto csv = ReadCsv(written.csvPath);
    ASSERT_EQ(csv.size(), 2u);
    // Column 0 of a CSV line is the ID.
    EXPECT_EQ(csv[1][0], QStringLiteral("3"));
    const QJsonObject json = ReadJson(written.jsonPath);
    // The JSON records under vyber the selection it was made with.
    EXPECT_EQ(json[QStringLiteral("vyber")].toObject()[QStringLiteral("kity")].toArray(),
              QJsonArray{QStringLiteral("MAA")});
    EXPECT_EQ(json[QStringLiteral("vyber")].toObject()[QStringLiteral("od")].toString(),
              QStringLiteral("2026-03-13 00:00:00"));
}

TEST_F(ResultsExportTest, NullColumnsOfAnOlderRowStayEmpty) {
    QSqlQuery q(data2.handle());
    // Inserted with plain SQL, so every column it does not name stays NULL.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "INSERT INTO Result (ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, Metoda, Spod_1, Horn_1) "
        "VALUES (7, '2026-03-14 08:00:00', 'Laborant', ' MAA', 1, 10, 90)")));
    const auto written = WriteAll();
    ASSERT_TRUE(written.ok);
    const auto csv = ReadCsv(written.csvPath);
    ASSERT_EQ(csv.size(), 2u);
    // A NULL number becomes an empty cell, not 0.
    EXPECT_EQ(csv[1][int(csv[0].indexOf(QStringLiteral("Spod_3 [1/s]")))], QString());
    const QJsonObject stored = ReadJson(written.jsonPath)[QStringLiteral("vysledky")]
                                   .toArray()[0]
                                   .toObject()[QStringLiteral("ulozeno")]
                                   .toObject();
    // In the JSON a NULL stays null, while a column that holds a value keeps its number.
    EXPECT_TRUE(stored[QStringLiteral("Spod_3")].isNull());
    EXPECT_TRUE(stored[QStringLiteral("Nuklid")].isNull());
    EXPECT_EQ(stored[QStringLiteral("Spod_1")].toDouble(), 10.0);
}

TEST_F(ResultsExportTest, ATextThatASpreadsheetWouldRunAsAFormulaDoesNotRun) {
    ::StoredResult r;
    // Text starting with = or - gets a leading apostrophe in the CSV, so a spreadsheet shows it as
    // text instead of running it.
    r.kit = QStringLiteral("=HYPERLINK(\"x\")");
    r.user = QStringLiteral("-Laborant");
    r.when = QStringLiteral("2026-03-14 08:00:00");
    Store(r);
    const auto written = WriteAll();
    ASSERT_TRUE(written.ok);
    const auto csv = ReadCsv(written.csvPath);
    // Column 3 is the kit and column 2 the user. Only the apostrophe is added, and the quotes
    // inside are kept.
    EXPECT_EQ(csv[1][3], QStringLiteral("'=HYPERLINK(\"x\")"));
    EXPECT_EQ(csv[1][2], QStringLiteral("'-Laborant"));
}

TEST_F(ResultsExportTest, NumbersForASpreadsheet) {
    // CsvNumber writes a decimal comma, no exponent even for 1e-7, no grouping for 12345678 and no
    // trailing zeros, so 0.1f becomes 0,1.
    const std::pair<float, const char*> cases[] = {
        {0.1f, "0,1"}, {-2.5f, "-2,5"}, {1e-7f, "0,0000001"}, {12345678.f, "12345678"}, {0, "0"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ResultsExport::CsvNumber(value), QString::fromUtf8(text));
}

TEST_F(ResultsExportTest, ExportOfTheListNamesBothFilesAndAFailureKeepsNothingHalfWritten) {
    Store(1, QStringLiteral("2026-03-14 08:00:00"));
    // The JSON program field is checked below to start with the name set here.
    state.shell.Program = ProgramName(true);
    // The expected name shows that the file is named from the fixture clock's time, 2026-03-14
    // 09:30:00.
    dialogs.expectPrompt(1, QStringLiteral("Vysledky_2026-03-14_09-30-00.csv"));
    ListedResultsExport::ExportListed(services, data2, ResultsQuery{});
    ASSERT_EQ(dialogs.seen.size(), 1u);
    // The one message also names the JSON file and gives the count of exported rows.
    EXPECT_TRUE(dialogs.seen[0].text.contains(QStringLiteral("Vysledky_2026-03-14_09-30-00.json")));
    EXPECT_TRUE(dialogs.seen[0].text.contains(QStringLiteral("Počet exportovaných výsledků : 1")));
    const QJsonObject json =
        ReadJson(exportFolder() + QStringLiteral("/Vysledky_2026-03-14_09-30-00.json"));
    EXPECT_TRUE(
        json[QStringLiteral("program")].toString().startsWith(QStringLiteral("Tavorin_2k_DEMO ")));

    // The folder cannot be made (a file stands in its place): a message, and no file at all.
    QDir(exportFolder()).removeRecursively();
    // A file is written where the EXPORT folder belongs, so creating the folder fails.
    TestFolder::WriteAll(exportFolder(), "x");
    dialogs.expectMessage(QStringLiteral("Export výsledků se nepodařil"));
    ListedResultsExport::ExportListed(services, data2, ResultsQuery{});
    // There is no CSV or JSON in the fixture folder: the failed export left no partial file.
    EXPECT_EQ(QDir(folder.path())
                  .entryList({QStringLiteral("*.csv"), QStringLiteral("*.json")}, QDir::Files),
              QStringList());
}
