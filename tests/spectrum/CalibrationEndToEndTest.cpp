// The calibration of the service screen over the real serial port against the MCA simulator, in
// real time.

#include "LoggedSimulator.h"
#include "SpectrumFixture.h"

#include "core/RealClock.h"
#include "core/TextFile.h"
#include "instrument/McaConfig.h"
#include "instrument/RealSerialPort.h"

#include <algorithm>

TEST(CalibrationEndToEnd, MovesTheCs137PeakToPeakCentreAndTheNewGainReachesMcaCfg) {
    // At gain 1 the Cs-137 line stands in channel 529; PeakCentre is 512.
    LoggedSimulator simulator({QStringLiteral("--nuclide"), QStringLiteral("Cs-137"),
                               QStringLiteral("--kev-per-channel"), QStringLiteral("1.25"),
                               QStringLiteral("--activity"), QStringLiteral("20000")});
    ASSERT_FALSE(simulator.path().isEmpty()) << "mca-sim did not start";
    QTemporaryDir folder;
    AppState state;
    RealClock clock;
    FakeDialogs dialogs;
    RecordingStatusLine status;
    Services services{state, clock, dialogs, status, folder.path()};
    ASSERT_TRUE(TextFile::WriteLines(services.path(RealSerialPort::PortMapFileName),
                                     {QStringLiteral("1=") + simulator.path()}));
    McaLink link{services, RealSerialPort::Factory(folder.path())};
    FakeServiceView view{state};
    ServiceScreen screen{services, link, view};

    state.shell.Nuclides.push_back({1, QStringLiteral("Cs-137"), 600, 720});
    state.instrument.ShownSpectrum.assign(1025, 0);
    state.mca.ActiveMca = 1;
    state.mca.HighVoltage[1] = 800;
    state.mca.MinCurrent[1] = 0.1f;
    state.mca.Gain[1] = 1.0f;
    state.mca.LldThreshold[1] = 20;
    state.mca.UldThreshold[1] = 1023;
    state.mca.CountTime = 3;
    state.mca.PeakLeft = 470;
    state.mca.PeakCentre = 512;
    state.mca.PeakRight = 555;
    state.mca.Fwhm = 50;
    link.ConnectMca();
    ASSERT_TRUE(status.messages.empty());

    dialogs.passModelessTitle = QStringLiteral("Informace");
    dialogs.expectPrompt(1, QStringLiteral("Vlož kontrolní zářič Cs-137"));
    dialogs.expectPrompt(1, QStringLiteral("Kalibrace proběhla úspěšně !"));
    screen.Calibrate();

    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_TRUE(status.messages.empty());
    EXPECT_NEAR(state.mca.Gain[1], 512.0 / 529.3, 0.01);
    EXPECT_FALSE(dialogs.PromptShown()); // the information window is closed
    EXPECT_TRUE(view.timeLabels.back().startsWith(QStringLiteral("Čas : 3 / ")))
        << view.timeLabels.back().toStdString();
    const QStringList frames = simulator.framesReceived(9);
    EXPECT_TRUE(frames.contains(QStringLiteral("#01CSZ;3;512;470;555;50")));
    EXPECT_EQ(frames.last(), QStringLiteral("#01GN;HW"));

    // The new gain reaches MCA.CFG with the next write.
    ASSERT_TRUE(WriteMcaConfig(services));
    McaSettings stored;
    const auto read = TextFile::ReadLines(folder.path() + QStringLiteral("/MCA.CFG"));
    ASSERT_TRUE(read.ok);
    McaConfig::ParseLines(read.lines, stored);
    EXPECT_FLOAT_EQ(stored.Gain[1], state.mca.Gain[1]);

    // A control measurement now finds the line on PeakCentre.
    view.fields[5] = QStringLiteral("2");
    screen.Start();
    const auto& s = state.instrument.ShownSpectrum; // the final spectrum
    const auto peak = std::max_element(s.begin() + 400, s.begin() + 650) - s.begin();
    EXPECT_NEAR(double(peak), 512.0, 5.0);
}
