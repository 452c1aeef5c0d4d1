/*
 * Tests of AcquisitionCycle run through the service-screen fixtures. The fake MCA (mca) answers
 * and records every command text, the fake view records time labels, count labels and which
 * commands are enabled, and clock.at() schedules Stop or checks during a count. A count is started
 * with screen.Start, with screen.acquisition().RunAcquisition, or directly with
 * AcquisitionCycle::Count and a custom target. After the count, the tests check the commands sent,
 * McaState, the shown spectrum and the locking and unlocking of commands. The demonstration
 * fixture uses a stored spectrum and sends nothing on the line.
 */
#include "SpectrumFixture.h"

#include "core/NumberText.h"
#include "spectrum/AcquisitionCycle.h"

#include <algorithm>

namespace {

// Returns the texts after the first occurrence of `from`, or an empty list when it is absent. A
// comparison with a one-element list therefore also fails when no stop was sent.
std::vector<QString> After(const std::vector<QString>& texts, const QString& from) {
    const auto it = std::find(texts.begin(), texts.end(), from);
    return it == texts.end() ? std::vector<QString>{} : std::vector<QString>(it + 1, texts.end());
}

// These commands must be disabled while a count runs and enabled again after it ends.
const std::vector<Command> LockedWhileCounting{
    Command::Exit,         Command::ServiceMca,  Command::Help,           Command::KitMeasurement,
    Command::ControlStart, Command::Calibration, Command::SpectrumExport, Command::InfoHw,
    Command::Login,        Command::Results};

} // namespace

using AcquisitionCycleTest = ServiceFixture;
using DemoAcquisitionCycleTest = DemoServiceFixture;

TEST_F(DemoAcquisitionCycleTest, DemonstrationCountOfTenSecondsPollsTwentyTimes) {
    WriteTestSpk(1000);
    // Field 5 holds the count time; 10 s, polled every 0.5 s, gives 20 polls.
    view.fields[5] = QStringLiteral("10");

    screen.Start();

    // Each poll shows the times before they advance; the final read shows 10 s.
    std::vector<QString> expected;
    // half runs from 0 to 20, which gives 21 labels from "0 / 0" to "10 / 10": 20 polls plus the
    // final read.
    for (int half = 0; half <= 20; ++half) {
        const QString t = NumberText::PlainDecimal(half * 0.5f);
        expected.push_back(QStringLiteral("Čas : ") + t + QStringLiteral(" / ") + t);
    }
    EXPECT_EQ(view.timeLabels, expected);
    EXPECT_TRUE(line.written.empty()); // no traffic in the demonstration build
    EXPECT_EQ(state.instrument.McaState, 0);
    EXPECT_NEAR(clock.elapsedSeconds(), 10.0, 0.5);
    // The spectrum grew with every poll: twenty scaled copies of the stored one.
    EXPECT_GT(state.instrument.ShownSpectrum[500], 20 * 1000 / 101);
    int32_t total = 0; // the simulated total is the sum of the channels
    for (int i = 1; i <= 1024; ++i)
        total += state.instrument.ShownSpectrum[size_t(i)];
    EXPECT_EQ(view.countLabels.back(),
              AcquisitionCycle::CountsLabel(view.lastFrame.PeakWindowCounts, total));
    EXPECT_GT(view.lastFrame.PeakWindowCounts, 0);
    EXPECT_TRUE(view.enabled[Command::ControlStart]);
    EXPECT_FALSE(view.enabled[Command::ControlStop]);
    EXPECT_FALSE(state.instrument.CountRunning);
}

TEST_F(DemoAcquisitionCycleTest, DemonstrationWithoutStoredSpectrumEndsAsAFailedRead) {
    dialogs.expectMessage(QStringLiteral("Chyba při čtení spektra !"));
    screen.acquisition().RunAcquisition();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(state.instrument.McaState, 0);
    EXPECT_TRUE(view.enabled[Command::ControlStart]);
    EXPECT_FALSE(view.enabled[Command::ControlStop]);
}

TEST_F(AcquisitionCycleTest, CountToTheEndReadsAndShowsTheFinalSpectrum) {
    state.mca.CountTime = 2;
    screen.acquisition().RunAcquisition();

    const auto texts = mca.texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts.front(), QStringLiteral("CST;0;2"));
    // The poll that finds the count finished still reads and shows "GXT0"; then the final read.
    const std::vector<QString> tail{QStringLiteral("GS"), QStringLiteral("GXT;0"),
                                    QStringLiteral("GXT;2,-1")};
    // Compares the last three texts sent with the tail.
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), texts.end() - 3));
    for (const QString& t : texts)
        EXPECT_NE(t, QStringLiteral("CSP;0"));

    const auto& inst = state.instrument;
    EXPECT_EQ(inst.ShownSpectrum[500], mca.Channel(500));
    EXPECT_EQ(inst.ShownSpectrum[1024], 0); // the reply carries channels 1..1023
    int64_t total = 0;
    for (int i = 1; i <= 1023; ++i)
        total += mca.Channel(i);
    EXPECT_EQ(view.timeLabels.back(), QStringLiteral("Čas : 2 / 1,96"));
    // 200 * 2 * 94 = 37600, with 94 channels from 464 to 557 inclusive.
    EXPECT_EQ(view.lastFrame.PeakWindowCounts, 200 * 2 * (557 - 464 + 1));
    EXPECT_EQ(view.countLabels.back(),
              AcquisitionCycle::CountsLabel(view.lastFrame.PeakWindowCounts, int32_t(total)));
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(AcquisitionCycleTest, StopInThePauseEndsAfterThePauseWithTheFinalRead) {
    state.mca.CountTime = 10;
    std::map<Command, bool> duringCount;
    // Copies the enabled map in the middle of the count, before Stop changes it.
    clock.at(2.3, [&] {
        duringCount = view.enabled;
        screen.Stop();
    });
    screen.acquisition().RunAcquisition();

    for (Command command : LockedWhileCounting)
        EXPECT_FALSE(duringCount[command]) << Commands::Index(command);
    EXPECT_TRUE(duringCount[Command::ControlStop]);
    const auto afterStop = After(mca.texts(), QStringLiteral("CSP;0"));
    EXPECT_EQ(afterStop, std::vector<QString>{QStringLiteral("GXT;2,-1")});
    EXPECT_EQ(state.instrument.McaState, 0);
    EXPECT_EQ(state.instrument.ShownSpectrum[500], mca.Channel(500));
    // Guards against the equality above holding only because both values are zero.
    EXPECT_GT(mca.Channel(500), 0);
    for (Command command : LockedWhileCounting)
        EXPECT_TRUE(view.enabled[command]) << Commands::Index(command);
    EXPECT_FALSE(view.enabled[Command::ControlStop]);
}

TEST_F(AcquisitionCycleTest, SilentMcaKeepsTheLoopPollingUntilStop) {
    state.mca.CountTime = 100;
    // The fake MCA stops answering from 1.2 s on.
    mca.silentFrom = 1.2;
    QString shownWhenSilent;
    // Captures the last label just after the MCA falls silent, to compare with the last label at
    // the end.
    clock.at(1.25, [&] { shownWhenSilent = view.timeLabels.back(); });
    clock.at(30.0, [&] { screen.Stop(); });
    dialogs.expectMessage(QStringLiteral("Chyba při čtení spektra !"));

    screen.acquisition().RunAcquisition();

    const auto& got = mca.received;
    // Looks for a status request sent after 25 s, well after the silence began.
    const auto lateStatus = std::find_if(got.begin(), got.end(), [](const auto& r) {
        return r.text == QLatin1String("GS") && r.at > 25.0;
    });
    EXPECT_NE(lateStatus, got.end()); // still polling long after the MCA fell silent
    EXPECT_EQ(After(mca.texts(), QStringLiteral("CSP;0")),
              std::vector<QString>{QStringLiteral("GXT;2,-1")});
    EXPECT_EQ(state.instrument.McaState, 2); // the stop was never acknowledged
    // The labels froze at the last answered poll.
    EXPECT_EQ(view.timeLabels.back(), shownWhenSilent);
    // Keeps the equality above from passing with both labels empty.
    EXPECT_NE(shownWhenSilent, QString());
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(state.instrument.CountRunning);
}

TEST_F(AcquisitionCycleTest, RefusedOrBusyStartLeavesTheButtonsLockedUntilStop) {
    const struct {
        const char* answer;
        const char* prompt;
    } cases[] = {
        {"CST;E12", "Nastala chyba při startu měření.\r\nKód chyby : E12"},
        {"CST;busy", "Měření již probíhá."},
    };
    // The sent texts and the enabled map are cleared for each case, so each check sees only its
    // own run.
    for (const auto& c : cases) {
        mca.startAnswer = QString::fromLatin1(c.answer);
        mca.received.clear();
        view.enabled.clear();
        dialogs.expect(FakeDialogs::Kind::Modeless, 1, QString::fromUtf8(c.prompt));
        screen.acquisition().RunAcquisition();
        // Only the start command was sent; a refused or busy start does not poll at all.
        EXPECT_EQ(mca.texts(), std::vector<QString>{QStringLiteral("CST;0;10")}) << c.answer;
        EXPECT_EQ(state.instrument.McaState, 0);
        EXPECT_FALSE(view.enabled[Command::ControlStart]);
        EXPECT_FALSE(view.enabled[Command::ServiceMca]);
        EXPECT_TRUE(view.enabled[Command::ControlStop]);

        // Stop on a count that never started says so and unlocks the commands.
        dialogs.expect(FakeDialogs::Kind::Modeless, 1, QStringLiteral("Měření již NEprobíhá."));
        screen.Stop();
        EXPECT_TRUE(view.enabled[Command::ControlStart]);
        EXPECT_TRUE(view.enabled[Command::ServiceMca]);
        EXPECT_FALSE(view.enabled[Command::ControlStop]);
        EXPECT_TRUE(dialogs.allAnswered());
    }
}

TEST_F(AcquisitionCycleTest, UnansweredStartTouchesNothing) {
    // The MCA does not answer even the start. McaState stays 1, and Start and ServiceMca are not
    // locked.
    mca.silentFrom = 0;
    screen.acquisition().RunAcquisition();
    EXPECT_EQ(mca.texts(), std::vector<QString>{QStringLiteral("CST;0;10")});
    EXPECT_EQ(state.instrument.McaState, 1);
    EXPECT_TRUE(view.enabled[Command::ControlStart]);
    EXPECT_TRUE(view.enabled[Command::ServiceMca]);
}

TEST_F(AcquisitionCycleTest, SecondCountIsRefusedWhileOneRuns) {
    state.mca.CountTime = 3;
    // Starts as true, so a pass requires the nested call to have returned false.
    bool secondStarted = true;
    clock.at(1.2, [&] { secondStarted = screen.acquisition().RunAcquisition(); });
    EXPECT_TRUE(screen.acquisition().RunAcquisition());
    EXPECT_FALSE(secondStarted);
    const auto texts = mca.texts();
    // Only the first count's start command reached the MCA.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), QStringLiteral("CST;0;3")), 1);
}

// A target that asks to stop (the kit count's "STOP"): the cycle sends "CSP" itself at once and
// reads no final spectrum; the outcome holds the last poll's window counts, computed before the
// target drew anything.
TEST_F(AcquisitionCycleTest, TargetStopSendsTheStopItselfAndSkipsTheFinalRead) {
    struct StoppingTarget final : AcquisitionTarget {
        PlotMath::WindowChoice Window() const override {
            return {0, PlotMath::MeasurementCalibrationKev};
        }
        void ShowReading(const CountReading& reading, bool finalRead) override {
            readings.push_back(reading);
            finals += finalRead ? 1 : 0;
        }
        // Asks to stop once three readings have been shown, so the count ends on the third poll.
        bool StopRequested() override { return readings.size() >= 3; }
        std::vector<CountReading> readings;
        int finals = 0;
    } target;
    state.mca.CountTime = 10;
    AcquisitionCycle cycle(services, link);

    const CountOutcome outcome = cycle.Count(target);

    EXPECT_EQ(outcome.end, CountOutcome::End::Stopped);
    EXPECT_TRUE(outcome.stopAcknowledged);
    EXPECT_FALSE(outcome.finalRead.has_value());
    ASSERT_TRUE(outcome.lastPoll.has_value());
    EXPECT_EQ(target.readings.size(), 3u);
    EXPECT_EQ(target.finals, 0);
    EXPECT_EQ(mca.texts().back(), QStringLiteral("CSP;0"));
    int32_t window = 0; // 600-720 keV at 660 keV on channel 512: channels 465..559
    for (int i = 465; i <= 559; ++i)
        window += state.instrument.ShownSpectrum[size_t(i)];
    EXPECT_GT(window, 0);
    // The outcome's window counts must equal the sum taken over the shown spectrum's window.
    EXPECT_EQ(outcome.lastPoll->PeakWindowCounts(), window);
    EXPECT_FALSE(state.instrument.CountRunning);
}
