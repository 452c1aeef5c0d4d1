// What whole kit measurements leave in Results.mdb, compared with reference files: a run of the
// demonstration build in virtual time, and a run of the instrument build against the MCA
// simulator over a real serial line. The simulator grows its counts in fixed steps, so with the
// same seed it gives the same final spectra however the program polls it.

#include "core/AppState.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "instrument/DemoInstrument.h"
#include "instrument/McaLink.h"
#include "instrument/RealSerialPort.h"
#include "measurement/MeasurementSequence.h"
#include "measurement/ResultPresentation.h"
#include "measurement/ResultStore.h"
#include "records/AuditTrail.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"

#include "FakeDialogs.h"
#include "MeasurementFakes.h"
#include "Reference.h"
#include "SimulatorProcess.h"
#include "StoredRows.h"
#include "TestServices.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using Background = MeasurementScreens::BackgroundAnswer;
using Sample = MeasurementScreens::SampleTimeAnswer;

// The kits of the runs: the code, its limits, the background answer, the sample time and the
// answers of the result windows (2: "Opakovat měření", then the background answer of the
// repeated pass).
struct Kit {
    int code;
    float cistota;
    float necistota;
    std::deque<Background> background;
    std::deque<Sample> sample;
    std::deque<uint8_t> results;
};

// What the worker was shown besides the stored rows: the result windows' texts.
QString Shown(const FakeScreens& screens) {
    QStringList lines;
    for (const ResultPresentation& r : screens.results) {
        QStringList texts;
        for (const auto& [name, text] : r.texts)
            texts << name + u'=' + text;
        lines << QStringLiteral("Window: ") + r.title + u'|' + r.verdictText + u'|' +
                     texts.join(u'|');
    }
    return lines.join(u'\n') + u'\n';
}

void Measure(AppState& state, FakeScreens& screens, MeasurementSequence& sequence, const Kit& kit) {
    state.kits.SelectedKit.Metoda = kit.code;
    state.kits.SelectedKit.Cistota = kit.cistota;
    state.kits.SelectedKit.Necistota = kit.necistota;
    screens.backgroundAnswers = kit.background;
    screens.sampleAnswers = kit.sample;
    screens.resultAnswers = kit.results;
    sequence.StartMeasurement(HandedOver(state));
    EXPECT_TRUE(screens.backgroundAnswers.empty() && screens.sampleAnswers.empty() &&
                screens.resultAnswers.empty())
        << "code " << kit.code;
}

// test.spk with a peak in the window of the test kit (channels 100..110) over a flat floor.
void WriteTestSpk(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out << qint16(1024) << qint32(0) << qint32(0);
    for (int i = 1; i <= 1024; ++i)
        out << qint32(i >= 98 && i <= 112 ? 4000 + 37 * (i % 7) : 20 + i % 13);
}

TEST(StoredRowsReference, DemonstrationRun) {
    TestServices t;
    AppState& state = t.state;
    state.shell.CurrentUserName = QString::fromUtf8("Novák");
    state.shell.CurrentUserIndex = 1;
    state.instrument.ShownSpectrum.assign(1025, 0);
    HandOverTestKit(state);
    WriteTestSpk(t.path(QStringLiteral("test.spk")));
    t.dialogs.lenient = true; // every part's "START"

    Database data1;
    Database data2;
    DatabaseFiles(t.services).StartUp(data1, data2);
    ASSERT_TRUE(data2.isOpen());
    AuditTrail audit(data2, t.services);
    ResultStore store(data2, &audit);
    McaLink link(
        t.services, [] { return std::unique_ptr<SerialPort>(); },
        std::make_unique<DemoInstrument>(t.folder.path()));
    FakeScreens screens(state);
    MeasurementSequence sequence(t.services, link, screens, store);

    const Kit kits[] = {
        {1,
         95,
         5,
         {Background{1, 3, 10}, Background{2, 3, 10}},
         {Sample{1, 10}, Sample{1, 5}},
         {2, 1}},
        {10, 60, 0, {Background{1, 2, 4}}, {Sample{1, 6}}, {1}},
        {11, 80, 0, {Background{2, 2, 4}}, {Sample{1, 3}}, {1}},
        {5, 90, 10, {Background{1, 1, 2}}, {Sample{1, 4}}, {1}},
        {3, 70, 20, {Background{2, 1, 2}}, {Sample{1, 2}}, {1}},
    };
    for (const Kit& kit : kits)
        Measure(state, screens, sequence, kit);

    Reference::Expect((StoredRows::Dump(data2) + Shown(screens)).toUtf8(),
                      QStringLiteral("stored_rows_demo.txt"));
}

// mca-sim with no source on the detector and a fixed seed; the source is put on with the
// activity of each part before its "START" is answered.
class SimulatorWorker final : public Dialogs {
public:
    explicit SimulatorWorker(SimulatorProcess& sim) : sim_(sim) {}

    std::map<QString, int> activityOf; // prompt line -> counts per second
    QStringList messages;

    uint8_t Prompt(const PromptRequest& promptRequest) override {
        for (const auto& [line, cps] : activityOf) {
            if (promptRequest.text.contains(line)) {
                Console({QStringLiteral("source on"), QStringLiteral("activity %1").arg(cps)});
                return 1;
            }
        }
        messages << promptRequest.title + u'|' + promptRequest.text;
        return 1;
    }
    void PromptModeless(const PromptRequest& promptRequest) override {
        messages << promptRequest.text;
    }
    void NoRights() override { messages << QStringLiteral("no rights"); }
    void MessageBox(MessageIcon, const QString& text, const QString&) override { messages << text; }

    // Each console command answers with one line; waiting for it means the MCA has taken it.
    void Console(const QStringList& commands) {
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
    SimulatorProcess& sim_;
};

TEST(StoredRowsReference, InstrumentRunAgainstTheSimulator) {
    if (!QFileInfo::exists(SimulatorProcess::Program()))
        GTEST_SKIP() << "mca-sim is not built";
    SimulatorProcess sim({QStringLiteral("--no-source"), QStringLiteral("--nuclide"),
                          QStringLiteral("Tc-99m"), QStringLiteral("--background"),
                          QStringLiteral("20"), QStringLiteral("--seed"), QStringLiteral("7")});
    ASSERT_FALSE(sim.path().isEmpty()) << "mca-sim did not start";

    TestFolder folder;
    AppState state;
    RealClock clock;
    SimulatorWorker worker(sim);
    RecordingStatusLine status;
    Services services{state, clock, worker, status, folder.folder.path()};
    ASSERT_TRUE(TextFile::WriteLines(services.path(RealSerialPort::PortMapFileName),
                                     {QStringLiteral("1=") + sim.path()}));
    HandOverTestKit(state);
    state.shell.CurrentUserName = QString::fromUtf8("Novák");
    state.shell.CurrentUserIndex = 1;
    state.shell.Nuclides = {NuclideRecord{0, QStringLiteral("Tc-99m"), 120, 160}};
    state.mca.PeakCentre = 0; // window in channels = keV, as the simulator's gain 1 gives
    state.mca.ActiveMca = 1;
    state.mca.HighVoltage[1] = 800;
    state.mca.Gain[1] = 1;
    state.mca.UldThreshold[1] = 1023;
    state.instrument.ShownSpectrum.assign(1025, 0);

    Database data1;
    Database data2;
    DatabaseFiles(services).StartUp(data1, data2);
    ASSERT_TRUE(data2.isOpen());
    AuditTrail audit(data2, services);
    ResultStore store(data2, &audit);
    McaLink link(services, RealSerialPort::Factory(services.programFolder));
    FakeScreens screens(state);
    MeasurementSequence sequence(services, link, screens, store);
    link.ConnectMca();
    ASSERT_EQ(state.instrument.McaConnected, -1);

    worker.activityOf = {{QString::fromUtf8("Vlož SPODNÍ část chromatogramu na hrazdu"), 1000},
                         {QString::fromUtf8("Vlož HORNÍ část chromatogramu na hrazdu"), 4000},
                         {QString::fromUtf8("Vlož STŘEDNÍ"), 2500}};
    const Kit kits[] = {
        {1, 70, 0, {Background{1, 2, 1}}, {Sample{1, 1}}, {1}},
        {11, 30, 0, {Background{2, 2, 1}}, {Sample{1, 1}}, {1}},
    };
    for (const Kit& kit : kits) {
        worker.Console({QStringLiteral("source off")});
        Measure(state, screens, sequence, kit);
    }
    EXPECT_TRUE(worker.messages.isEmpty()) << worker.messages.join(u'\n').toStdString();

    Reference::Expect((StoredRows::Dump(data2, true) + Shown(screens)).toUtf8(),
                      QStringLiteral("stored_rows_simulator.txt"));
}

} // namespace
