// The calibration of the service screen over the real serial port against the MCA simulator, in
// real time.

#include "LoggedSimulator.h"
#include "SpectrumFixture.h"

#include "core/RealClock.h"
#include "core/TextFile.h"
#include "instrument/McaConfig.h"
#include "instrument/RealSerialPort.h"

#include <algorithm>
#include <span>

namespace {

// The centre of a line: the middle of the 21 channels with the most counts, refined to their
// centroid. The simulator grows its spectrum in random slices that follow the machine's timing;
// the highest single channel of a 2 s count wanders by more than the tolerance with that noise
// (once in about 20 runs on a loaded machine), the line's centroid by a fraction of a channel.
double LineCentre(std::span<const int32_t> s, int from, int to) {
    constexpr int Half = 10;
    auto sum = [&s](int centre) {
        int64_t total = 0;
        for (int c = centre - Half; c <= centre + Half; ++c)
            total += s[size_t(c)];
        return total;
    };
    int best = from + Half;
    for (int c = from + Half; c <= to - Half; ++c)
        if (sum(c) > sum(best))
            best = c;
    double weighted = 0, total = 0;
    for (int c = best - Half; c <= best + Half; ++c) {
        weighted += double(c) * s[size_t(c)];
        total += s[size_t(c)];
    }
    return total > 0 ? weighted / total : 0;
}

} // namespace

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
    // The final spectrum, as the plot shows it.
    EXPECT_NEAR(LineCentre(state.instrument.ShownSpectrum, 400, 650), 512.0, 5.0);
}
