// The detector's checks of the instrument build against the MCA simulator and its Cs-137 check
// source, through the real serial port, in real time (counts of a few seconds).

#include "qc/DetectorChecks.h"

#include "core/AppState.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "instrument/McaLink.h"
#include "instrument/RealSerialPort.h"
#include "qc/QcView.h"
#include "records/Database.h"
#include "records/DatabaseFiles.h"

#include "FakeDialogs.h"
#include "SimulatorProcess.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString SimulatorProgram = SimulatorProcess::Program();

// mca-sim with the Cs-137 check source, off the detector at the start.
class Simulator {
public:
    Simulator()
        : sim_({QStringLiteral("--no-source"), QStringLiteral("--nuclide"),
                QStringLiteral("Cs-137"), QStringLiteral("--background"), QStringLiteral("4"),
                QStringLiteral("--seed"), QStringLiteral("23")}) {}
    const QString& path() const { return sim_.path(); }

    // Each console command answers with one line; waiting for it means the MCA has taken it.
    void Console(const QString& command) {
        QProcess& process = sim_.process();
        process.write((command + u'\n').toLocal8Bit());
        process.waitForBytesWritten(2000);
        while (!process.canReadLine() && process.waitForReadyRead(2000)) {
        }
        process.readLine();
    }

private:
    SimulatorProcess sim_;
};

// The service technician: takes the source away or puts it on as the prompts ask, presses
// "START", names the source and confirms the reference.
class Technician final : public Dialogs {
public:
    explicit Technician(Simulator& simulator) : simulator_(simulator) {}

    QStringList unexpected;

    uint8_t Prompt(const PromptRequest& promptRequest) override {
        if (promptRequest.text.contains(QString::fromUtf8("Odstraň kontrolní zářič")))
            simulator_.Console(QStringLiteral("source off"));
        else if (promptRequest.text.contains(QString::fromUtf8("Vlož kontrolní zářič")))
            simulator_.Console(QStringLiteral("source on"));
        else if (!promptRequest.text.contains(QString::fromUtf8("Reference je nastavena.")))
            unexpected << promptRequest.text;
        return 1;
    }
    void PromptModeless(const PromptRequest&) override {}
    void NoRights() override { unexpected << QStringLiteral("no rights"); }
    void MessageBox(MessageIcon, const QString& text, const QString&) override {
        unexpected << text;
    }
    bool AskYesNo(const QString&, const QString&) override { return true; }
    std::optional<QString> AskText(const QString&, const QString&, const QString&) override {
        return QString::fromUtf8("Cs-137 simulátoru");
    }

private:
    Simulator& simulator_;
};

class Outcomes final : public QcView {
public:
    void SetLocked(bool) override {}
    void ShowReading(const PlotMath::PlotFrame&, const QString&, const QString&) override {}
    void ShowOutcome(const CheckRow& row, const QStringList& problems) override {
        rows.push_back(row);
        notes << problems;
    }
    void ShowTrend(const TrendData&) override {}
    std::vector<CheckRow> rows;
    QStringList notes;
};

} // namespace

class DetectorChecksEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(SimulatorProgram))
            GTEST_SKIP() << "mca-sim is not built";
        ASSERT_FALSE(simulator.path().isEmpty()) << "mca-sim did not start";
        ASSERT_TRUE(TextFile::WriteLines(services.path(RealSerialPort::PortMapFileName),
                                         {QStringLiteral("1=") + simulator.path()}));
        // Short counts; a wide rate tolerance, as two counts of a few seconds scatter by percent.
        ASSERT_TRUE(
            TextFile::WriteLines(services.path(QStringLiteral("KONTROLA.CFG")),
                                 {QStringLiteral("Cas_pozadi=1"), QStringLiteral("Cas_zdroje=4"),
                                  QStringLiteral("Cas_chi2=1"), QStringLiteral("Pocet_chi2=10"),
                                  QStringLiteral("Cetnost_tolerance=15")}));
        state.shell.Users = {{QString::fromUtf8("Servisní technik"), QStringLiteral("0011")}};
        state.shell.CurrentUserIndex = 1;
        state.shell.CurrentUserName = QString::fromUtf8("Servisní technik");
        state.mca.PeakCentre = 662; // the simulator's gain 1 puts 662 keV on channel 662
        state.mca.ActiveMca = 1;
        state.mca.HighVoltage[1] = 800;
        state.mca.Gain[1] = 1;
        state.mca.UldThreshold[1] = 1023;
        state.instrument.ShownSpectrum.assign(1025, 0);
        Database data1;
        DatabaseFiles files(services);
        files.CreateResultsDatabase(data2);
        files.UpgradeDatabases(data1, data2);
        ASSERT_TRUE(data2.isOpen());
        link.ConnectMca();
        ASSERT_EQ(state.instrument.McaConnected, -1);
    }

    Simulator simulator;
    QTemporaryDir folder;
    AppState state;
    RealClock clock;
    Technician technician{simulator};
    RecordingStatusLine status;
    Services services{state, clock, technician, status, folder.path()};
    McaLink link{services, RealSerialPort::Factory(folder.path())};
    Database data2;
    Outcomes view;
    DetectorChecks checks{services, link, data2, view, [](int) { return true; }};
};

// After a calibration: a daily check without a reference, the reference taken from it, a daily
// check that passes, and the chi-square test of ten counts.
TEST_F(DetectorChecksEndToEnd, DailyCheckReferenceAndChiSquareTestAgainstTheSimulator) {
    checks.RunDailyCheck();
    checks.SetReference();
    checks.RunDailyCheck();
    checks.RunChiSquareTest();

    EXPECT_TRUE(technician.unexpected.isEmpty()) << technician.unexpected.join(u'\n').toStdString();
    EXPECT_TRUE(status.messages.empty());
    ASSERT_EQ(view.rows.size(), 3u) << view.notes.join(u'\n').toStdString();
    const CheckRow& first = view.rows[0];
    EXPECT_EQ(first.overall, CheckVerdict::NotJudged);
    EXPECT_EQ(first.peakVerdict, CheckVerdict::Pass);
    ASSERT_TRUE(first.peakEnergy);
    EXPECT_NEAR(*first.peakEnergy, 661.59, 661.59 * 0.01);
    EXPECT_EQ(first.fwhmVerdict, CheckVerdict::Pass);
    ASSERT_TRUE(first.backgroundRate);
    EXPECT_LT(*first.backgroundRate, 4); // the room background alone, in the window

    const CheckRow& second = view.rows[1];
    EXPECT_EQ(second.source, QString::fromUtf8("Cs-137 simulátoru"));
    ASSERT_TRUE(second.expectedRate);
    EXPECT_NEAR(*second.expectedRate, *first.netRate, *first.netRate * 1e-6); // minutes apart
    EXPECT_EQ(second.overall, CheckVerdict::Pass) << second.rateDeviation.value_or(0);

    const CheckRow& chi = view.rows[2];
    EXPECT_EQ(chi.kind, CheckKind::ChiSquare);
    EXPECT_EQ(chi.countNumber, 10);
    EXPECT_EQ(chi.overall, CheckVerdict::Pass) << chi.chiSquare.value_or(-1);
    EXPECT_EQ(CheckStore(data2).TodaysCheck(clock.now()).status, CheckStore::Today::Status::Passed);
}
