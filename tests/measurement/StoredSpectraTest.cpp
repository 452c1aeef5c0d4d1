#include "measurement/MeasurementSequence.h"
#include "measurement/ResultStore.h"
#include "measurement/StoredCountExport.h"
#include "measurement/StoredRecomputation.h"

#include "core/Services.h"
#include "records/AuditTrail.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"

#include "FakeDialogs.h"
#include "MeasurementFakes.h"
#include "VirtualClock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using MethodCatalogue::RateSlot;

// A kit measured end to end into a real Results.mdb: the sequence with the unit tests' MCA, the
// store with the program's audit trail.
class StoredSpectraTest : public ::testing::Test {
protected:
    StoredSpectraTest() {
        state.shell.CurrentUserName = QString::fromUtf8("Novák");
        state.shell.CurrentUserIndex = 1;
        state.mca.SampleTime = 10;
        state.instrument.ShownSpectrum.assign(1025, 0);
        HandOverTestKit(state);
        DatabaseFiles files(services);
        files.StartUp(data1, data2);
    }

    // Background series of three counts, then the parts of the code, each at its own rate.
    ResultRecord Measure(int code, std::deque<double> backgroundRates, std::deque<double> rates,
                         int seconds = 10) {
        state.kits.SelectedKit.Metoda = code;
        const auto& parts = MethodCatalogue::SchemeParts(*MethodCatalogue::MethodScheme(code));
        screens.backgroundAnswers = {
            MeasurementScreens::BackgroundAnswer{1, int(backgroundRates.size()), seconds}};
        screens.sampleAnswers = {MeasurementScreens::SampleTimeAnswer{1, seconds}};
        screens.resultAnswers = {1};
        mca.windowRates = backgroundRates;
        mca.windowRates.insert(mca.windowRates.end(), rates.begin(), rates.end());
        for (const auto& part : parts)
            dialogs.expectPrompt(1, part.promptLine);
        sequence.StartMeasurement(HandedOver(state));
        EXPECT_TRUE(dialogs.allAnswered());
        return state.measurement.CurrentResult;
    }

    std::vector<StoredCount> Load(int32_t id) {
        QString error;
        const auto counts = StoredSpectra::Load(data2.handle(), id, &error);
        EXPECT_TRUE(counts.has_value()) << error.toStdString();
        return counts.value_or(std::vector<StoredCount>{});
    }

    QTemporaryDir folder;
    AppState state;
    VirtualClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
    Database data1;
    Database data2;
    AuditTrail audit{data2, services};
    ResultStore store{data2, &audit};
    FakeMca mca{state, clock};
    FakeScreens screens{state};
    MeasurementSequence sequence{services, mca, screens, store};
};

} // namespace

TEST_F(StoredSpectraTest, MeasuredResultRecomputesExactlyFromItsSpectra) {
    // Rates that do not divide evenly, so every rounding to single precision matters.
    const struct {
        int code;
        std::deque<double> rates;
    } cases[] = {
        {11, {3.7, 91.3, 5.9}},                  // three fractions
        {1, {20.3, 80.1}},                       // two parts
        {10, {4.1, 97.3, 88.8, 3.3, 7.7, 70.9}}, // three strips
        {5, {94.996, 5.004}},                    // the rounding boundary of code 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const ResultRecord row = Measure(c.code, {7.3, 9.1, 11.9}, c.rates, 7);
        ASSERT_GT(row.ID, 0);
        const std::vector<StoredCount> counts = Load(row.ID);
        ASSERT_EQ(counts.size(), 3 + c.rates.size());
        for (size_t i = 0; i < counts.size(); ++i) {
            const StoredCount& count = counts[i];
            EXPECT_EQ(count.kind,
                      i < 3 ? StoredCount::Kind::Background : StoredCount::Kind::Fraction);
            EXPECT_EQ(count.spectrum.size(), 1025u);
            EXPECT_FLOAT_EQ(count.liveTime, 7.0f);
            EXPECT_EQ(count.firstChannel, 100);
            EXPECT_EQ(count.lastChannel, 110);
            EXPECT_EQ(count.spectrum[FakeWindowChannel], count.windowCounts);
            if (i >= 3) {
                EXPECT_EQ(count.backgroundRate, row.Pozadi);
            }
        }
        const StoredRecomputation::Outcome outcome = StoredRecomputation::Recompute(row, counts);
        EXPECT_TRUE(outcome.agrees) << outcome.report.toStdString();
        EXPECT_TRUE(outcome.backgroundFromCounts);
        EXPECT_EQ(outcome.background, row.Pozadi);
        const MethodCatalogue::Rates stored{row.Spod_1, row.Spod_2, row.Spod_3,
                                            row.Horn_1, row.Horn_2, row.Horn_3};
        EXPECT_EQ(outcome.rates, stored); // bit for bit
    }
}

TEST_F(StoredSpectraTest, AChangedSpectrumOrRowNoLongerAgrees) {
    const ResultRecord row = Measure(11, {7.3, 9.1, 11.9}, {3.7, 91.3, 5.9});
    std::vector<StoredCount> counts = Load(row.ID);
    ASSERT_EQ(counts.size(), 6u);

    std::vector<StoredCount> changedSpectrum = counts;
    changedSpectrum[4].spectrum[FakeWindowChannel] += 1;
    const auto a = StoredRecomputation::Recompute(row, changedSpectrum);
    EXPECT_FALSE(a.agrees);
    EXPECT_TRUE(a.report.contains(QStringLiteral("NESHODA")));

    ResultRecord changedRow = row;
    changedRow.Spod_2 = std::nextafter(row.Spod_2, 1000.0f); // one unit in the last place
    const auto b = StoredRecomputation::Recompute(changedRow, counts);
    EXPECT_FALSE(b.agrees);
    EXPECT_TRUE(b.differences.join(u'\n').contains(QStringLiteral("Spod_2")));

    const auto none = StoredRecomputation::Recompute(row, {});
    EXPECT_FALSE(none.hasCounts);
}

// "Přepočítat" speaks as the rest of the program: numbers as the screens show them ("5375,18",
// no thousands separator), the preposition in the form the count takes ("ze 4", "z 5"), and a
// unit kept on the line of its number.
TEST_F(StoredSpectraTest, TheRecomputationReadsAsTheScreens) {
    const ResultRecord row = Measure(11, {7.3, 9.1, 11.9}, {3.7, 91.3, 5.9});
    const std::vector<StoredCount> counts = Load(row.ID);
    ASSERT_EQ(counts.size(), 6u);
    const struct {
        size_t count;
        const char16_t* header;
    } headers[] = {{6, u"Přepočteno ze 6 uložených spekter:"},
                   {4, u"Přepočteno ze 4 uložených spekter:"},
                   {5, u"Přepočteno z 5 uložených spekter:"},
                   {1, u"Přepočteno z 1 uloženého spektra:"}};
    for (const auto& h : headers) {
        const std::vector<StoredCount> some(counts.begin(), counts.begin() + long(h.count));
        EXPECT_TRUE(StoredRecomputation::Recompute(row, some).report.startsWith(
            QString::fromUtf16(h.header)));
    }

    ResultRecord changed = row;
    changed.Pozadi = 5375.17822f;
    changed.Spod_1 = 5000;
    changed.Spod_2 = std::nextafter(row.Spod_2, 1000.0f);
    const StoredRecomputation::Outcome outcome = StoredRecomputation::Recompute(changed, counts);
    const QString report = outcome.report;
    EXPECT_TRUE(report.contains(QStringLiteral("uloženo 5375,18"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("uloženo 5000,00")));
    EXPECT_FALSE(report.contains(QStringLiteral("5\u00A0375")));
    EXPECT_FALSE(report.contains(QStringLiteral("5 375")));
    // A difference in the last place of a single shows in as many digits as it takes.
    const QString spod2 = outcome.differences.filter(QStringLiteral("Spod_2")).join(QString());
    const QRegularExpression pair(QStringLiteral("přepočteno (\\S+), uloženo (\\S+)"));
    const QRegularExpressionMatch match = pair.match(spod2);
    ASSERT_TRUE(match.hasMatch()) << spod2.toStdString();
    EXPECT_NE(match.captured(1), match.captured(2));
    // Units stay with their numbers: a line may break only between words.
    EXPECT_TRUE(report.contains(QStringLiteral("\u00A0s-1")));
    EXPECT_TRUE(report.contains(QStringLiteral("\u00A0%")));
    EXPECT_FALSE(report.contains(QStringLiteral(" %")));
    EXPECT_FALSE(report.contains(QStringLiteral(" s-1")));
}

TEST_F(StoredSpectraTest, ResultRowSpectraAndTrailEntryAreOneTransaction) {
    const ResultRecord row = Measure(11, {7.3, 9.1, 11.9}, {3.7, 91.3, 5.9});
    QSqlQuery query(data2.handle());
    ASSERT_TRUE(query.exec(
        QStringLiteral("SELECT Uzivatel, Akce, Objekt, Podrobnosti FROM Audit ORDER BY Poradi")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QString::fromUtf8("Novák"));
    EXPECT_EQ(query.value(1).toString(), AuditAction::ResultStored);
    EXPECT_EQ(query.value(2).toString(), QStringLiteral("Result ID=%1").arg(row.ID));
    const QJsonObject details = QJsonDocument::fromJson(query.value(3).toByteArray()).object();
    EXPECT_EQ(details.value(QStringLiteral("Spektra")).toInt(), 6);
    EXPECT_EQ(float(details.value(QStringLiteral("Spod_2")).toDouble()), row.Spod_2);
    query.finish();

    // A store that fails after the row (here: the trail's table is gone) leaves nothing behind.
    ASSERT_TRUE(data2.exec(QStringLiteral("ALTER TABLE Audit RENAME TO Audit_stranou")));
    ResultRecord another = row;
    another.Datum_Mereni = row.Datum_Mereni.addSecs(60);
    QString error;
    EXPECT_FALSE(store.Store(another, Load(row.ID), false, &error));
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*), (SELECT count(*) FROM Spektrum) FROM "
                                          "Result")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 1);
    EXPECT_EQ(query.value(1).toInt(), 6);
}

TEST_F(StoredSpectraTest, StoredResultWindowOffersItsSpectraAndTheirRecomputation) {
    const ResultRecord row = Measure(11, {7.3, 9.1, 11.9}, {3.7, 91.3, 5.9});
    screens.resultAnswers = {1};
    sequence.ShowStoredResult(row.Metoda);
    ASSERT_FALSE(screens.results.empty());
    const ResultPresentation& shown = screens.results.back();
    EXPECT_TRUE(shown.offersStoredCounts);
    EXPECT_EQ(shown.storedCounts.size(), 6u);
    EXPECT_TRUE(shown.recomputationAgrees) << shown.recomputationReport.toStdString();
    EXPECT_TRUE(shown.recomputationReport.contains(QStringLiteral("SHODA")));

    // The frame a stored count is drawn with marks the window it was counted in.
    const PlotMath::PlotFrame frame = StoredRecomputation::FrameOf(shown.storedCounts[3]);
    EXPECT_EQ(frame.clipped.first, 100);
    EXPECT_EQ(frame.clipped.last, 110);
    EXPECT_EQ(frame.PeakWindowCounts, shown.storedCounts[3].windowCounts);

    // A result stored before the spectra were kept is shown as before, with nothing to recompute.
    state.measurement.CurrentResult.ID = 999;
    screens.resultAnswers = {1};
    sequence.ShowStoredResult(row.Metoda);
    EXPECT_TRUE(screens.results.back().storedCounts.empty());
    EXPECT_FALSE(screens.results.back().recomputationAgrees);
}

// The open formats need what a stored spectrum was counted with: the start of each count, the
// calibration and the MCA are kept with it (in columns the start-up adds to older files).
TEST_F(StoredSpectraTest, EachCountKeepsItsStartCalibrationAndMcaForTheOpenFormats) {
    state.mca.PeakCentre = 330;
    state.mca.ActiveMca = 2;
    const QDateTime before = clock.now();
    const ResultRecord row = Measure(1, {7.3, 9.1}, {20.3, 80.1});
    std::vector<StoredCount> counts = Load(row.ID);
    ASSERT_EQ(counts.size(), 4u);
    QDateTime previous = before;
    for (const StoredCount& count : counts) {
        EXPECT_TRUE(count.started.isValid());
        EXPECT_GE(count.started, previous);
        EXPECT_LE(count.started.addSecs(10), row.Datum_Mereni);
        previous = count.started;
        EXPECT_EQ(count.kevPerChannel, std::optional<double>(2.0)); // 660 keV on channel 330
        EXPECT_EQ(count.mca, 2);
    }

    dialogs.expectPrompt(1, QStringLiteral("VYS_%1_4.N42").arg(row.ID));
    StoredCountExport::Save(services, row, counts[3], 4, 4);
    QFile n42(folder.filePath(QStringLiteral("SPEKTRA/VYS_%1_4.N42").arg(row.ID)));
    ASSERT_TRUE(n42.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(n42.readAll());
    EXPECT_TRUE(xml.contains(QStringLiteral("<StartDateTime>") +
                             counts[3]
                                 .started.toOffsetFromUtc(counts[3].started.offsetFromUtc())
                                 .toString(Qt::ISODate)));
    EXPECT_TRUE(xml.contains(QStringLiteral("<MeasurementClassCode>Foreground<")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<CoefficientValues>2 2 0<")));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("SPEKTRA/VYS_%1_4.SPE").arg(row.ID))));

    // A count stored before these were kept: the result's time, no calibration, and a remark.
    StoredCount older = counts[0];
    older.started = {};
    older.kevPerChannel.reset();
    const auto spectrum =
        StoredCountExport::SpectrumOf(older, row, 1, 4, QStringLiteral("Tavorin_2k 1.0.0"));
    EXPECT_EQ(spectrum.start, row.Datum_Mereni);
    EXPECT_EQ(spectrum.kind, SpectrumOpenFormats::Spectrum::Kind::Background);
    EXPECT_TRUE(spectrum.remark.contains(QStringLiteral("nebyl uložen")));
    EXPECT_TRUE(spectrum.remark.contains(QStringLiteral("kalibrace nebyla uložena")));
    EXPECT_FALSE(SpectrumOpenFormats::CalibrationOf(spectrum).calibrated);
}

// A stored count's row changed outside the program: every value is held to its range, the damage
// is named on the spectra window and in "Přepočítat", and nothing is computed from it (a window
// to channel 2147483647 crashed "Info", one of +-2e9 channels froze it for seconds).
TEST_F(StoredSpectraTest, DamagedStoredCountsAreNamedAndNeverUsed) {
    const QString negativeFirstChannel =
        QStringLiteral("Data = X'FFFFFFFF%1'").arg(QString(8 * 1023, u'0'));
    const struct {
        QString change;
        const char* named;
    } cases[] = {
        {"Kanal_Do = 2147483647", "poslední kanál okna 2147483647"},
        {"Kanal_Od = -2000000000, Kanal_Do = 2000000000", "první kanál okna -2000000000"},
        {"Kanal_Od = 600, Kanal_Do = 500", "okno kanálů 600 až 500 je převrácené"},
        {"Kanal_Od = 'sto'", "první kanál okna \"sto\""},
        {"Data = zeroblob(100)", "spektrum má 100 bajtů místo 4096"},
        {negativeFirstChannel, "spektrum má záporné počty impulzů"},
        {"Data = 'text'", "spektrum má 4 bajtů místo 4096"},
        {"Live_Cas = 'abc'", "čas Live \"abc\""},
        {"Real_Cas = 1e308", "čas Real"},
        {"Live_Cas = NULL", "čas Live chybí"},
        {"Impulzy = -5", "impulzy v okně -5"},
        {"Pouzito = 7", "příznak použití 7"},
        {"Druh = 'x'", "neznámý druh měření"},
        {"Frakce = 'Spod_1 a ještě mnohem delší text'", "název části poškozený"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.left(60).toStdString());
        const ResultRecord row = Measure(11, {7.3, 9.1, 11.9}, {3.7, 91.3, 5.9});
        ASSERT_TRUE(data2.exec(
            QStringLiteral("UPDATE Spektrum SET %1 WHERE ID_Vysledku = %2 AND Poradi = 5")
                .arg(c.change)
                .arg(row.ID)));
        state.measurement.CurrentResult = row;
        screens.resultAnswers = {1};
        sequence.ShowStoredResult(row.Metoda); // "Info"
        const ResultPresentation& shown = screens.results.back();
        ASSERT_EQ(shown.storedCounts.size(), 6u);
        const StoredCount& damaged = shown.storedCounts[4];
        EXPECT_TRUE(damaged.damage.join(u',').contains(QString::fromUtf8(c.named)))
            << damaged.damage.join(u',').toStdString();
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(shown.storedCounts[i].damage.isEmpty(), i != 4) << i;
        EXPECT_FALSE(shown.recomputationAgrees);
        EXPECT_TRUE(shown.recomputationReport.startsWith(
            QStringLiteral("Záznam spektra č. 5 je v databázi poškozený (")))
            << shown.recomputationReport.toStdString();
        EXPECT_FALSE(shown.recomputationReport.contains(QStringLiteral("NESHODA")));
        // "Spektra": the count is drawn within the spectrum, its damage named.
        EXPECT_TRUE(StoredRecomputation::Describe(damaged, 5, 6)
                        .contains(QStringLiteral("POŠKOZENÝ ZÁZNAM: ")));
        const PlotMath::PlotFrame frame = StoredRecomputation::FrameOf(damaged);
        EXPECT_GE(frame.clipped.first, 1);
        EXPECT_LE(frame.clipped.last, 1024);
        EXPECT_TRUE(damaged.spectrum.empty() || damaged.spectrum.size() == 1025u);
    }
}

// More rows than any measurement stores are not all read: memory stays bounded.
TEST_F(StoredSpectraTest, AResultWithThousandsOfSpectraRowsReadsOnlyTheFirstHundred) {
    const ResultRecord row = Measure(1, {7.3}, {3.7, 91.3});
    ASSERT_TRUE(data2.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO Spektrum (ID_Vysledku, Poradi, Druh, Cislo, Frakce, Pouzito, Dokonceno, "
        "Real_Cas, Live_Cas, Kanal_Od, Kanal_Do, Impulzy, Pozadi, Demo, Data) "
        "SELECT ID_Vysledku, i, Druh, Cislo, Frakce, Pouzito, Dokonceno, "
        "Real_Cas, Live_Cas, Kanal_Od, Kanal_Do, Impulzy, Pozadi, Demo, Data FROM Spektrum, n "
        "WHERE Poradi = 1")));
    const std::vector<StoredCount> counts = Load(row.ID);
    ASSERT_EQ(counts.size(), size_t(StoredSpectra::MaxCounts));
    EXPECT_TRUE(counts.back().damage.join(u',').contains(QStringLiteral("více než 100 spekter")));
}
