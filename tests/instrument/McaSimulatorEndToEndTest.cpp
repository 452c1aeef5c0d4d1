// The real serial port against the MCA simulator on a pseudo-terminal, in real time.

#include "FakeDialogs.h"
#include "LoggedSimulator.h"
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

using Simulator = LoggedSimulator;

// Members are initialised in declaration order, so folder, state, clock, dialogs and status must
// stay above services and link, which are built from them. The port factory reads its port map
// from the same temporary folder.
class EndToEnd : public ::testing::Test {
protected:
    // The port map ties MCA 1 to the simulator's pseudo-terminal, and a line starting with ";"
    // rides along. This must run before ConnectMca. Loops call it again for each new simulator,
    // which rewrites the map.
    void connectTo(const Simulator& simulator) {
        ASSERT_FALSE(simulator.path().isEmpty()) << "mca-sim did not start";
        ASSERT_TRUE(TextFile::WriteLines(
            services.path(RealSerialPort::PortMapFileName),
            {QStringLiteral("; the simulator"), QStringLiteral("1=") + simulator.path()}));
        // These entry-1 values produce the settings frame HV=1600;MI=10;ZES=1000;LLD=20;ULD=1023
        // on connect.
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
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
    McaLink link{services, RealSerialPort::Factory(folder.path())};
};

} // namespace

// The four frames appear here without their CR. After a clean connect, McaConnected is -1 and the
// address comes from the simulator's GA reply.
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
    EXPECT_EQ(link.McaAddress(), QStringLiteral("01"));
}

TEST_F(EndToEnd, CountAtTheRealLineRate) {
    Simulator simulator({QStringLiteral("--pace"), QStringLiteral("--nuclide"),
                         QStringLiteral("Tc-99m"), QStringLiteral("--activity"),
                         QStringLiteral("20000")});
    connectTo(simulator);
    link.ConnectMca();
    // A one-second count keeps the real-time run short. CST must set McaState to 1 before the
    // polling starts.
    state.mca.CountTime = 1;
    ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("CST")));
    ASSERT_EQ(state.instrument.McaState, 1);
    int polls = 0;
    // GS and GXT0 are polled every 0.2 s, at most 20 times (about 4 s), until a status reply
    // clears McaState.
    while (state.instrument.McaState == 1 && polls < 20) {
        ++polls;
        ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("GS")));
        ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("GXT0")));
        clock.waitSeconds(0.2);
    }
    EXPECT_EQ(state.instrument.McaState, 0);
    const McaReply final = link.SendMcaCommand(QStringLiteral("GXT1"));
    ASSERT_TRUE(final);
    ASSERT_TRUE(final.spectrum.has_value());
    EXPECT_FLOAT_EQ(final.spectrum->RealTime, 1.0f);
    EXPECT_GT(final.spectrum->TotalCounts, 10000);
    const auto& s = final.spectrum->RxSpectrum;
    // The peak search skips the first 50 channels and the last array element.
    const auto peak = std::max_element(s.begin() + 50, s.end() - 1) - s.begin();
    EXPECT_NEAR(double(peak), 140.0, 6.0);
    EXPECT_TRUE(status.messages.empty());
}

// The simulator hangs up partway through its GXT reply. The send fails, the status line gets the
// communication error and the port ends up closed.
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

// The status check before CSZ must already show "0", the same value the loop then waits for. After
// polling, GN;HW reads the gain back into state.mca.Gain[1]. Only result "0" may change the gain,
// to about 512/529.3. The other results keep 1.0.
TEST_F(EndToEnd, CalibrationOnTheCheckSource) {
    const struct {
        const char* what;
        QStringList arguments;
        int16_t left, centre, right;
        const char* result;
    } cases[] = {
        // Cs-137 in channel 529 before the calibration; the gain is brought down to put it at 512.
        {"peak found", {"--kev-per-channel", "1.25"}, 470, 512, 555, "0"},
        {"window without the peak", {}, 200, 250, 300, "1"},
        {"gain out of limits", {"--calibration", "2"}, 470, 512, 555, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case runs its own simulator with activity 20000 appended to the case's arguments.
        Simulator simulator(c.arguments + QStringList{"--activity", "20000"});
        connectTo(simulator);
        dialogs.lenient = true; // the "Informace" window of every status poll
        link.ConnectMca();
        state.mca.CountTime = 1;
        state.mca.PeakLeft = c.left;
        state.mca.PeakCentre = c.centre;
        state.mca.PeakRight = c.right;
        state.mca.Fwhm = 50;
        McaReply calibration = link.SendMcaCommand(QStringLiteral("GSZ"));
        ASSERT_TRUE(calibration.calibrationStatus.has_value());
        ASSERT_EQ(calibration.calibrationStatus->status, QStringLiteral("0"));
        ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("CSZ")));
        // GSZ is polled up to 20 times at 0.2 s and stops as soon as the status reads "0".
        for (int poll = 0; poll < 20; ++poll) {
            clock.waitSeconds(0.2);
            calibration = link.SendMcaCommand(QStringLiteral("GSZ"));
            ASSERT_TRUE(calibration.calibrationStatus.has_value());
            if (calibration.calibrationStatus->status == u"0")
                break;
        }
        EXPECT_EQ(calibration.calibrationStatus->status, QStringLiteral("0"));
        EXPECT_EQ(calibration.calibrationStatus->result, QString::fromLatin1(c.result));
        ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("GN;HW")));
        if (QLatin1String(c.result) == QLatin1String("0")) {
            EXPECT_NEAR(calibration.calibrationStatus->peak.toDouble(), 529.0, 4.0);
            EXPECT_NEAR(state.mca.Gain[1], 512.0 / 529.3, 0.01);
        } else {
            EXPECT_FLOAT_EQ(state.mca.Gain[1], 1.0f);
        }
        EXPECT_TRUE(status.messages.empty());
    }
}

// Each case gets a fresh simulator and connection, and every case ends with McaState 0 and an
// empty status line.
TEST_F(EndToEnd, FaultsOfTheLine) {
    // Replies the program copes with or reports (the ones that only time out are covered with
    // the in-memory port).
    const struct {
        const char* what;
        QStringList arguments;
        const char* keyword;
        bool answered;
        int16_t state;          // McaState after the command
        const char* promptText; // "" = no prompt
    } cases[] = {
        {"split reply", {"--fault", "split"}, "GS", true, 0, ""},
        {"noise before every reply", {"--fault", "noise"}, "GXT1", true, 0, ""},
        {"count running", {"--fault", "busy"}, "CST", true, 0, "Měření již probíhá."},
        {"start refused",
         {"--fault", "error", "--error-code", "E12"},
         "CST",
         true,
         0,
         "Kód chyby : E12"},
        {"stop without count", {}, "CSP", true, 0, "Měření již NEprobíhá."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Simulator simulator(c.arguments);
        connectTo(simulator);
        link.ConnectMca();
        ASSERT_EQ(link.McaAddress(), QStringLiteral("01"));
        // A non-empty promptText arms exactly one expected modeless prompt. allAnswered then
        // confirms it was shown.
        if (*c.promptText)
            dialogs.expect(FakeDialogs::Kind::Modeless, 1, QString::fromUtf8(c.promptText));
        const McaReply reply = link.SendMcaCommand(QString::fromLatin1(c.keyword));
        EXPECT_EQ(reply.answered, c.answered);
        EXPECT_EQ(state.instrument.McaState, c.state);
        // With noise in front of the reply the spectrum is still parsed. TotalCounts is 0 because
        // no count was started.
        if (QLatin1String(c.keyword) == QLatin1String("GXT1")) {
            ASSERT_TRUE(reply.spectrum.has_value()); // parsed behind the noise
            EXPECT_EQ(reply.spectrum->TotalCounts, 0);
        }
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_TRUE(status.messages.empty());
    }
}
