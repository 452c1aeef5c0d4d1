// Form_info's commands over the real serial port against the MCA simulator, in real time.

#include "FakeDialogs.h"
#include "FakeHardwareView.h"
#include "LoggedSimulator.h"
#include "QtPrinters.h"
#include "core/AppState.h"
#include "core/RealClock.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "instrument/HardwareSettings.h"
#include "instrument/McaConfig.h"
#include "instrument/McaLink.h"
#include "instrument/RealSerialPort.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so services can take the state, clock, dialogs, status
// line and folder declared above it, and link and settings come after what they use; moving a
// member above one it takes would hand it an unbuilt object.
class HardwareEndToEnd : public ::testing::Test {
protected:
    void connectTo(const LoggedSimulator& simulator) {
        ASSERT_FALSE(simulator.path().isEmpty()) << "mca-sim did not start";
        // Maps port 1 to the simulator's path in the port map file of the folder that the link's
        // factory was given, so MCA 1 is reached through the simulator.
        ASSERT_TRUE(TextFile::WriteLines(services.path(RealSerialPort::PortMapFileName),
                                         {QStringLiteral("1=") + simulator.path()}));
        // These are settings for MCA 1 in the program's units. The connection frame checked below
        // carries them as HV=1600, MI=10 and ZES=1500.
        state.mca.ActiveMca = 1;
        state.mca.HighVoltage[1] = 800;
        state.mca.MinCurrent[1] = 0.1f;
        state.mca.Gain[1] = 1.5f;
        state.mca.LldThreshold[1] = 20;
        state.mca.UldThreshold[1] = 1023;
    }

    McaSettings StoredConfig() {
        McaSettings stored;
        // Reads MCA.CFG back from disk, so a test checks what was written and not only what is
        // held in memory.
        const auto read = TextFile::ReadLines(folder.path() + QStringLiteral("/MCA.CFG"));
        EXPECT_TRUE(read.ok);
        McaConfig::ParseLines(read.lines, stored);
        return stored;
    }

    QTemporaryDir folder;
    AppState state;
    RealClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
    McaLink link{services, RealSerialPort::Factory(folder.path())};
    FakeHardwareView view;
    HardwareSettings settings{services, link, view};
};

} // namespace

TEST_F(HardwareEndToEnd, HwNastavFramesAreTheConnectionsFramesByteForByte) {
    LoggedSimulator simulator({});
    connectTo(simulator);
    link.ConnectMca();
    // The four frames sent while connecting are the reference that the hardware-set command must
    // repeat.
    const QStringList atConnection = simulator.framesReceived(4);
    ASSERT_EQ(atConnection.size(), 4);

    settings.Open(); // "GA" again on the reopened port
    settings.ButtonClicked(HardwareSettings::HwSet);

    // Nine frames in all: the four from connecting, the address query sent by Open at index 4,
    // then the same four again.
    const QStringList frames = simulator.framesReceived(9);
    ASSERT_EQ(frames.size(), 9);
    EXPECT_EQ(frames[4], QStringLiteral("#GA"));
    EXPECT_EQ(frames.mid(5), atConnection);
    EXPECT_EQ(frames.last(), QStringLiteral("#01SN;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023"));
    // An empty status line means that no step reported a failure.
    EXPECT_TRUE(status.messages.empty());
    EXPECT_EQ(StoredConfig().UldThreshold[1], 1023);
    EXPECT_FLOAT_EQ(StoredConfig().HighVoltage[1], 800.0f);
}

TEST_F(HardwareEndToEnd, SmazatTextThenHwInfoLeavesTheBlockAndTheCommandLine) {
    LoggedSimulator simulator({});
    connectTo(simulator);
    link.ConnectMca();
    settings.Open();
    // Gives the log earlier text so that ClearText has something to remove before the info block
    // is added.
    settings.AppendLog(QStringLiteral("\r\nČtení adresy MCA\r\n#GA\r\nOk\r\n!GA01\r\r\n"));
    // The MCA keeps what it was last set to, also a gain no slider can show.
    ASSERT_TRUE(link.SendMcaCommand(QStringLiteral("SN;ZES=300;R50R=1;DEMO=1")));

    settings.ButtonClicked(HardwareSettings::ClearText);
    settings.ButtonClicked(HardwareSettings::HwInfo);

    EXPECT_EQ(settings.LogText(),
              QStringLiteral("\r\nNastaveni MCA(1)\r\nLLD = 20\r\nULD = 1023\r\nMI = 0,1\r\n"
                             "ZES = 0,300\r\nHV = 800\r\n"
                             "\r\n#01GN;HW\r\r\nOk\r\n!01GN;HW;HV=1600;MI=10;ZES=300;LLD=20;"
                             "ULD=1023;R50R=1;RINV=1;DEMO=1;\r"));
    // Gain reported 0.3: shown and stored as 0.5.
    EXPECT_FLOAT_EQ(state.mca.Gain[1], 0.5f);
    EXPECT_EQ(view.labels[HardwareSettings::GainSlider], QStringLiteral("0,5"));
    EXPECT_EQ(view.positions[HardwareSettings::GainSlider], 5);
    EXPECT_TRUE(status.messages.empty());
}
