// The whole measurement of the instrument build against the MCA simulator on a pseudo-terminal,
// through the real serial port, in real time (counts of one second).

#include "core/AppState.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "instrument/McaLink.h"
#include "instrument/RealSerialPort.h"
#include "measurement/MeasurementSequence.h"
#include "measurement/ResultPresentation.h"
#include "measurement/ResultStore.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"

#include "FakeDialogs.h"
#include "MeasurementFakes.h"
#include "SimulatorProcess.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// The simulator path is read once when the test program starts, and SetUp skips every test when no
// file is there.
const QString SimulatorProgram = SimulatorProcess::Program();

// mca-sim with no source on the detector; the source is put on and its activity set per part.
class Simulator {
public:
    Simulator()
        : sim_({QStringLiteral("--no-source"), QStringLiteral("--nuclide"),
                QStringLiteral("Tc-99m"), QStringLiteral("--background"), QStringLiteral("20")}) {}
    const QString& path() const { return sim_.path(); }

    // Each console command answers with one line; waiting for it means the MCA has taken it.
    void Console(const QStringList& commands) {
        // Commands are written one at a time, and each reply line is read and dropped before the
        // next command. That keeps a reply from being taken for the next command's answer. Each
        // wait gives up after 2 s.
        QProcess& process = sim_.process();
        for (const QString& command : commands) {
            process.write((command + u'\n').toLocal8Bit());
            process.waitForBytesWritten(2000);
            while (!process.canReadLine() && process.waitForReadyRead(2000)) {
            }
            process.readLine();
        }
    }

private:
    SimulatorProcess sim_;
};

// The worker: answers "START" to every part, and puts the part on the detector (the source
// with the activity the test gives that part's prompt line) before answering.
class Worker final : public Dialogs {
public:
    explicit Worker(Simulator& simulator) : simulator_(simulator) {}

    // Keys are substrings of the prompt text. std::map walks them in sorted order, and the first
    // key contained in the prompt wins.
    std::map<QString, int> activityOf; // prompt line -> counts per second
    QStringList messages;

    uint8_t Prompt(const PromptRequest& promptRequest) override {
        // The source and its activity are set through the console before returning 1, so the part
        // is on the detector when its count starts.
        for (const auto& [line, cps] : activityOf) {
            if (promptRequest.text.contains(line)) {
                simulator_.Console(
                    {QStringLiteral("source on"), QStringLiteral("activity %1").arg(cps)});
                return 1;
            }
        }
        // A prompt that no key matches is recorded as title|text, and the tests expect messages to
        // stay empty.
        messages << promptRequest.title + u'|' + promptRequest.text;
        return 1;
    }
    void PromptModeless(const PromptRequest& promptRequest) override {
        messages << promptRequest.text;
    }
    void NoRights() override { messages << QStringLiteral("no rights"); }
    void MessageBox(MessageIcon, const QString& text, const QString&) override { messages << text; }

private:
    Simulator& simulator_;
};

class MeasurementEndToEnd : public ::testing::Test {
protected:
    // Order of setup: skip if the simulator is missing, then write the port map so MCA 1 opens the
    // simulator's pseudo-terminal. Next, hand over the test kit and override its nuclide window
    // with 120..160 and the MCA settings. Finally, create the results database and connect.
    void SetUp() override {
        if (!QFileInfo::exists(SimulatorProgram))
            GTEST_SKIP() << "mca-sim is not built";
        ASSERT_FALSE(simulator.path().isEmpty()) << "mca-sim did not start";
        // The map file is written under services.path, whose folder is also the one passed to
        // RealSerialPort::Factory, before ConnectMca opens the port.
        ASSERT_TRUE(TextFile::WriteLines(services.path(RealSerialPort::PortMapFileName),
                                         {QStringLiteral("1=") + simulator.path()}));
        // HandOverTestKit sets Nuclides and PeakCentre itself, so it must run before the lines
        // below that replace them.
        HandOverTestKit(state);
        state.shell.CurrentUserName = QString::fromUtf8("Novák");
        state.shell.CurrentUserIndex = 1;
        state.shell.Nuclides = {NuclideRecord{0, QStringLiteral("Tc-99m"), 120, 160}};
        state.plot.SelectedNuclide = 0;
        state.mca.PeakCentre = 0; // window in channels = keV, as the simulator's gain 1 gives
        state.mca.ActiveMca = 1;
        state.mca.HighVoltage[1] = 800;
        state.mca.Gain[1] = 1;
        state.mca.UldThreshold[1] = 1023;
        state.instrument.ShownSpectrum.assign(1025, 0);

        // data1 lives only through SetUp; only data2, the results database, stays open for the
        // test body and ReadBack.
        Database data1;
        DatabaseFiles files(services);
        files.CreateResultsDatabase(data2);
        files.UpgradeDatabases(data1, data2);
        ASSERT_TRUE(data2.isOpen());
        link.ConnectMca();
        // The test body needs McaConnected at -1 after ConnectMca; any other value stops the test
        // here.
        ASSERT_EQ(state.instrument.McaConnected, -1);
    }

    // The stored row as the results list reads it into CurrentResult.
    ResultRecord ReadBack(int id) {
        QSqlQuery q(data2.handle());
        q.prepare(QStringLiteral(
            "SELECT ID, Datum_Mereni, Uzivatel_M, Nazev_Kitu, Metoda, Nuklid, Spod_1, Spod_2, "
            "Spod_3, Horn_1, Horn_2, Horn_3, Cistota, Necistota, Par_1, Par_2, Pozadi "
            "FROM Result WHERE ID = ?"));
        q.addBindValue(id);
        ResultRecord row;
        // A failed query or a missing ID gives back a default-constructed row.
        if (!q.exec() || !q.next())
            return row;
        row.ID = q.value(0).toInt();
        row.Datum_Mereni = Database::DateTimeFromText(q.value(1).toString());
        row.Uzivatel_M = q.value(2).toString();
        row.Nazev_Kitu = q.value(3).toString();
        row.Metoda = q.value(4).toInt();
        row.Nuklid = q.value(5).toString();
        // These pointers must follow the SELECT's column order from Spod_1 to Pozadi, since column
        // 6 + i fills values[i] for all 11.
        float* values[] = {&row.Spod_1, &row.Spod_2, &row.Spod_3,  &row.Horn_1,
                           &row.Horn_2, &row.Horn_3, &row.Cistota, &row.Necistota,
                           &row.Par_1,  &row.Par_2,  &row.Pozadi};
        for (int i = 0; i < 11; ++i)
            *values[i] = float(q.value(6 + i).toDouble());
        return row;
    }

    // Requires exactly one live result window, reloads the stored row into CurrentResult and runs
    // ShowStoredResult with one answer queued. The second window must then match the first in
    // texts, hidden fields and verdict, with repeat disabled.
    void ExpectShownAgainAlike() {
        ASSERT_EQ(screens.results.size(), 1u);
        const int id = state.measurement.CurrentResult.ID;
        state.measurement.CurrentResult = ReadBack(id);
        ASSERT_EQ(state.measurement.CurrentResult.ID, id);
        screens.resultAnswers = {1};
        sequence.ShowStoredResult(state.measurement.CurrentResult.Metoda);
        ASSERT_EQ(screens.results.size(), 2u);
        const ResultPresentation& live = screens.results[0];
        const ResultPresentation& again = screens.results[1];
        EXPECT_EQ(again.texts, live.texts);
        EXPECT_EQ(again.hidden, live.hidden);
        EXPECT_EQ(again.evaluation.verdict, live.evaluation.verdict);
        EXPECT_FALSE(again.repeatEnabled);
    }

    // Members are built in declaration order, and each takes references to earlier ones. worker
    // needs simulator, services needs state, clock, worker, status and folder, and link needs
    // services. store needs data2, and sequence needs services, link, screens and store.
    Simulator simulator;
    QTemporaryDir folder;
    AppState state;
    RealClock clock;
    Worker worker{simulator};
    RecordingStatusLine status;
    Services services{state, clock, worker, status, folder.path()};
    McaLink link{services, RealSerialPort::Factory(folder.path())};
    Database data2;
    ResultStore store{data2};
    FakeScreens screens{state};
    MeasurementSequence sequence{services, link, screens, store};
};

} // namespace

// Method 1 with Cistota 70: the lower part at 1000 and the upper at 4000 counts per second give an
// upper share near 4000/5000 = 80 %, above the limit, so the verdict must be Pass.
TEST_F(MeasurementEndToEnd, TwoPartMethodWithBackground) {
    state.kits.SelectedKit.Metoda = 1;
    state.kits.SelectedKit.Cistota = 70;
    screens.backgroundAnswers = {MeasurementScreens::BackgroundAnswer{1, 1, 1}};
    screens.sampleAnswers = {MeasurementScreens::SampleTimeAnswer{1, 1}};
    screens.resultAnswers = {1};
    worker.activityOf = {{QString::fromUtf8("Vlož SPODNÍ"), 1000},
                         {QString::fromUtf8("Vlož HORNÍ"), 4000}};

    sequence.StartMeasurement(HandedOver(state));

    // An empty messages list means every prompt was a part placement and no message box appeared.
    EXPECT_TRUE(worker.messages.isEmpty()) << worker.messages.join(u'\n').toStdString();
    EXPECT_TRUE(status.messages.empty());
    EXPECT_GT(state.measurement.BackgroundRate, 0);
    ASSERT_EQ(screens.results.size(), 1u);
    const auto& e = screens.results[0].evaluation;
    ASSERT_TRUE(e.deciding.known);
    EXPECT_NEAR(e.deciding.value, 80, 5); // 4000 of 5000 counts per second, within the noise
    EXPECT_EQ(e.verdict, PurityComputation::Verdict::Pass);
    const ResultRecord& row = state.measurement.CurrentResult;
    EXPECT_EQ(row.ID, 1);
    // The stored Pozadi must equal the background rate measured in this run.
    EXPECT_FLOAT_EQ(row.Pozadi, state.measurement.BackgroundRate);
    ExpectShownAgainAlike();
}

// Method 10 with Cistota 50: impurities of 500/5000 = 10 %, 1000/5000 = 20 % and 500/5000 = 10 %
// leave 100 - 40 = 60 %. The tolerance of 6 covers the counting noise.
TEST_F(MeasurementEndToEnd, ThreeStripMethod) {
    state.kits.SelectedKit.Metoda = 10;
    state.kits.SelectedKit.Cistota = 50;
    screens.backgroundAnswers = {MeasurementScreens::BackgroundAnswer{2, 3, 10}};
    screens.sampleAnswers = {MeasurementScreens::SampleTimeAnswer{1, 1}};
    screens.resultAnswers = {1};
    const QString lower = QString::fromUtf8("Vlož SPODNÍ část chromatogramu č.%1");
    const QString upper = QString::fromUtf8("Vlož HORNÍ část chromatogramu č.%1");
    // a = lower share of strip 1, b = upper share of strip 2, c = upper share of strip 3.
    worker.activityOf = {{lower.arg(1), 500},  {upper.arg(1), 4500}, {lower.arg(2), 4000},
                         {upper.arg(2), 1000}, {lower.arg(3), 4500}, {upper.arg(3), 500}};

    sequence.StartMeasurement(HandedOver(state));

    EXPECT_TRUE(worker.messages.isEmpty()) << worker.messages.join(u'\n').toStdString();
    ASSERT_EQ(screens.results.size(), 1u);
    const auto& e = screens.results[0].evaluation;
    ASSERT_TRUE(e.deciding.known);
    EXPECT_NEAR(e.deciding.value, 100 - 10 - 20 - 10, 6);
    EXPECT_EQ(e.verdict, PurityComputation::Verdict::Pass);
    const ResultRecord& row = state.measurement.CurrentResult;
    // The stored rates keep each strip's orientation: strips 2 and 3 were given more activity on
    // the lower part.
    EXPECT_GT(row.Spod_3, row.Horn_3);
    EXPECT_GT(row.Spod_2, row.Horn_2);
    ExpectShownAgainAlike();
}
