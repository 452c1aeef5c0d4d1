// The real serial port against the MCA simulator on a pseudo-terminal, in real time.

#include "FakeDialogs.h"
#include "QtPrinters.h"
#include "core/AppState.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "instrument/McaLink.h"
#include "instrument/RealSerialPort.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// mca-sim started for one test; it prints its pseudo-terminal first, then (with --log) one line
// per frame received ("RX #01GS") and reply sent.
class Simulator {
public:
    explicit Simulator(QStringList arguments) {
        process_.setProgram(QStringLiteral(TAVORIN_PROGRAM_DIR "/mca-sim"));
        process_.setArguments(arguments << QStringLiteral("--log"));
        process_.start();
        if (!process_.waitForStarted(5000))
            return;
        while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
        }
        path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~Simulator() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    const QString& path() const { return path_; }

    // The frames received so far, waiting up to a second for at least `atLeast` of them.
    QStringList framesReceived(int atLeast) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
                if (line.startsWith(QStringLiteral("RX ")))
                    frames_ << line.mid(3);
            }
            if (frames_.size() >= atLeast || timer.elapsed() > 1000)
                return frames_;
            process_.waitForReadyRead(100);
        }
    }

private:
    QProcess process_;
    QString path_;
    QStringList frames_;
};

class EndToEnd : public ::testing::Test {
protected:
    void connectTo(const Simulator& simulator) {
        ASSERT_FALSE(simulator.path().isEmpty()) << "mca-sim did not start";
        ASSERT_TRUE(TextFile::WriteLines(
            services.path(RealSerialPort::PortMapFileName),
            {QStringLiteral("; the simulator"), QStringLiteral("1=") + simulator.path()}));
        state.mca.ActiveMca = 1;
        state.mca.HighVoltage[1] = 800;
        state.mca.MinCurrent[1] = 0.1f;
        state.mca.Gain[1] = 1.0f;
        state.mca.LldThreshold[1] = 20;
        state.mca.UldThreshold[1] = 1023;
    }

    QTemporaryDir folder;
    AppState state;
    RealClock clock;
    FakeDialogs dialogs{state.shell};
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
    McaLink link{services, RealSerialPort::Factory(folder.path())};
};

} // namespace

TEST_F(EndToEnd, ConnectSendsAddressResetInversionAndSettings) {
    Simulator simulator({});
    connectTo(simulator);

    link.ConnectMca();

    EXPECT_EQ(simulator.framesReceived(4),
              QStringList({QStringLiteral("#GA"), QStringLiteral("#01CRES;0"),
                           QStringLiteral("#01SN;RINV=1"),
                           QStringLiteral("#01SN;HV=1600;MI=10;ZES=1000;LLD=20;ULD=1023")}));
    EXPECT_TRUE(status.messages.empty());
    EXPECT_EQ(state.instrument.McaConnected, -1);
    EXPECT_EQ(state.instrument.McaAddress, QStringLiteral("01"));
}

TEST_F(EndToEnd, CountAtTheRealLineRate) {
    Simulator simulator({QStringLiteral("--pace"), QStringLiteral("--nuclide"),
                         QStringLiteral("Tc-99m"), QStringLiteral("--activity"),
                         QStringLiteral("20000")});
    connectTo(simulator);
    link.ConnectMca();
    state.mca.CountTime = 1;
    ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("CST")));
    ASSERT_EQ(state.instrument.McaState, 1);
    int polls = 0;
    while (state.instrument.McaState == 1 && polls < 20) {
        ++polls;
        ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("GS")));
        ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("GXT0")));
        clock.waitSeconds(0.2);
    }
    EXPECT_EQ(state.instrument.McaState, 0);
    state.instrument.RxSpectrum.fill(0);
    ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("GXT1")));
    EXPECT_FLOAT_EQ(state.instrument.RealTime, 1.0f);
    EXPECT_GT(state.instrument.TotalCounts, 10000);
    const auto& s = state.instrument.RxSpectrum;
    const auto peak = std::max_element(s.begin() + 50, s.end() - 1) - s.begin();
    EXPECT_NEAR(double(peak), 140.0, 6.0);
    EXPECT_TRUE(status.messages.empty());
}

TEST_F(EndToEnd, SimulatorGoneInTheMiddleOfAReplyIsAPortFailure) {
    Simulator simulator(
        {QStringLiteral("--pace"), QStringLiteral("--fault"), QStringLiteral("hangup:GXT")});
    connectTo(simulator);
    link.ConnectMca();
    ASSERT_TRUE(status.messages.empty());

    EXPECT_FALSE(link.SendMcaCommand(QStringLiteral("GXT1")));
    ASSERT_FALSE(status.messages.empty());
    EXPECT_TRUE(status.messages.front().startsWith(QStringLiteral("Chyba komunikace...")))
        << status.messages.front().toStdString();
    // Closed at the first error: the event loop does not spin on a dead line.
    EXPECT_FALSE(link.IsPortOpen());
}
