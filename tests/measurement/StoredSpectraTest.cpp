#include "measurement/MeasurementSequence.h"
#include "measurement/ResultStore.h"
#include "measurement/StoredRecomputation.h"

#include "core/Services.h"
#include "records/AuditTrail.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"

#include "FakeDialogs.h"
#include "MeasurementFakes.h"
#include "VirtualClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>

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
