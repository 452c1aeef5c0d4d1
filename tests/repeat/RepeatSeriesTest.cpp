// The repeated measurement's series in virtual time, against the scripted MCA.

#include "RepeatFixture.h"

#include "core/NumberText.h"

#include <QDir>
#include <QLocale>

#include <cmath>

namespace {

using Kind = FakeDialogs::Kind;

class Series : public RepeatFixture {};

TEST_F(Series, AWaitOfZeroStartsTheNextCountAboutASecondAfterThePreviousEnds) {
    RecordStarts();
    // One rate per count; the stop must come before a fourth count would need one.
    mca.windowRates = {10, 10, 10};
    screen->Open();
    Type(QStringLiteral("10"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"));
    // With no wait the counts start near 0 s, 11–12 s and 22–24 s, so the third one is running at
    // 25 s and no fourth starts.
    clock.at(25, [this] { screen->StopMeasurement(); });
    screen->StartMeasurement();

    ASSERT_EQ(starts.size(), 3u);
    for (size_t i = 1; i < starts.size(); ++i) {
        // A count of 10 s ends within a poll of its preset time; then one pass of the wait.
        const double gap = starts[i] - starts[i - 1] - 10.0;
        EXPECT_GE(gap, 1.0) << i;
        EXPECT_LT(gap, 2.0) << i;
    }
    EXPECT_EQ(state.repeat.RepeatState, RepeatSettings::Stopped);
    EXPECT_EQ(state.repeat.RepeatNumber, 0) << "a stopped series numbers from 1 again";
    // One line per count, the stopped third count included.
    EXPECT_EQ(LogLines().size(), 3);
    EXPECT_TRUE(view.buttons[RepeatScreen::StartButton]) << "the buttons are free again";
}

// Counting time 10 s, waiting time 00:01:00, interrupted 20 s into the wait: the resume rule
// puts the next count where the schedule (counts at 0, 70, 140 s) had it, or counts at once and
// shortens the following wait.
struct ResumeCase {
    const char* name;
    double pause;          // seconds from the interruption to "Start měření"
    double delay;          // expected seconds from the resume to the next count
    double followingStart; // > 0: the count after that one, in seconds from the series' start
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const ResumeCase& c, std::ostream* os) {
    *os << c.name;
}

class Resume : public RepeatFixture, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resume, TheNextCountFollowsTheResumeRule) {
    const ResumeCase c = GetParam();
    RecordStarts();
    mca.windowRates = {10, 10, 10, 10};
    screen->Open();
    Type(QStringLiteral("10"), QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("00"));
    // The first count ends at about 10 s and the 60 s wait follows it, so 30 s lies 20 s into the
    // wait, matching the cases.
    const double interruptAt = 30; // the first count starts at once and ends at about 10 s
    clock.at(interruptAt, [this] { screen->InterruptMeasurement(); });
    screen->StartMeasurement();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(state.repeat.RepeatState, RepeatSettings::Interrupted);
    // The wait polls once a second, so an interruption ends it within about one pass.
    EXPECT_LT(clock.elapsedSeconds(), interruptAt + 1.05) << "the wait ends within a second";
    EXPECT_EQ(state.repeat.RepeatNumber, 1) << "an interrupted series keeps its numbering";
    // Closing an interrupted series only hides the screen, so a later StartMeasurement on the same
    // screen resumes it.
    screen->ReturnClicked();
    EXPECT_TRUE(view.hidden) << "an interrupted screen is only hidden";
    EXPECT_FALSE(view.closed);

    // Moves the clock to exactly c.pause after the interruption, whatever the wait overshot. For
    // example, with the clock at 30.4 and a pause of 15, it advances 14.6 s to 45 s.
    clock.advance(interruptAt + c.pause - clock.elapsedSeconds());
    const double resumedAt = clock.elapsedSeconds();
    // The stop falls 5 s into the last count that is checked. Example: resumed at 45 with a delay
    // of 25 gives a stop at 75; the case with followingStart 140 stops at 145.
    const double stopAt = c.followingStart > 0 ? c.followingStart + 5 : resumedAt + c.delay + 5;
    clock.at(stopAt, [this] { screen->StopMeasurement(); });
    screen->StartMeasurement();

    ASSERT_GE(starts.size(), 2u);
    EXPECT_GE(starts[1] - resumedAt, c.delay) << c.name;
    // The extra 1.5 s leaves room for the polling before a count actually starts.
    EXPECT_LT(starts[1] - resumedAt, c.delay + 1.5) << c.name;
    if (c.followingStart > 0) {
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_GE(starts[2], c.followingStart) << c.name;
        EXPECT_LT(starts[2], c.followingStart + 1.5) << c.name;
    }
    // Row 2 gets number 2 because the interruption kept RepeatNumber at 1.
    EXPECT_EQ(table().Cell(2, 0), QStringLiteral("2")) << "numbering goes on";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Resume,
    ::testing::Values(
        // The example: 20 s into the wait, resumed 15 s later: 25 s to the scheduled count.
        ResumeCase{"pause shorter than the rest of the wait", 15, 25, 0},
        // The pause ends exactly when the wait would have: no wait.
        ResumeCase{"pause as long as the rest of the wait", 40, 0, 0},
        // Resumed at 135 s, 5 s before the scheduled count at 140 s: e' - Tw = 65 - 60.
        ResumeCase{"pause longer, e' beyond the wait", 105, 5, 0},
        // Resumed at 80 s, within the scheduled count of 70..80 s: count at once (w = -50), then
        // wait 50 s, so that the count after it starts at 140 s again.
        ResumeCase{"pause longer, e' within the count", 50, 0, 140},
        // Resumed 140 s after the start, a whole number of periods: e mod P = 0 takes e' = P,
        // so w = 70 - 60: the next count in 10 s.
        ResumeCase{"pause ending on a whole number of periods", 110, 10, 0}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) {
        // gtest names accept only letters, digits and '_', so every other character becomes '_',
        // e.g. "pause as long as…" becomes "pause_as_long_as…".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// ResumeWait takes the series start, the interruption, the resume, the counting time and the
// waiting time. Starting at 23:59:50 puts every resume after midnight, and the results must match
// the Resume cases.
TEST(ResumeRule, TheFormulaOverTheDayBoundary) {
    const QDateTime start(QDate(2026, 3, 14), QTime(23, 59, 50));
    // Count 10 s, wait 60 s, interrupted 20 s into the wait, resumed 15 s later: after midnight.
    EXPECT_EQ(RepeatScreen::ResumeWait(start, start.addSecs(30), start.addSecs(45), 10, 60), 25);
    EXPECT_EQ(RepeatScreen::ResumeWait(start, start.addSecs(30), start.addSecs(80), 10, 60), -50);
    EXPECT_EQ(RepeatScreen::ResumeWait(start, start.addSecs(30), start.addSecs(140), 10, 60), 10)
        << "a pause ending on a whole number of periods";
    // Counting and waiting of 0 s give a period of 0; the result is 0 rather than a division.
    EXPECT_EQ(RepeatScreen::ResumeWait(start, start.addSecs(5), start.addSecs(6), 0, 0), 0)
        << "a period of 0 s never divides";
    // A time one second before the start counts as 86399 s later, so differences wrap past
    // midnight instead of going negative.
    EXPECT_EQ(RepeatScreen::DaySeconds(start, start.addSecs(-1)), 86399);
}

// The rates 5, 1, 0, 5 with a STOP rate of 0 let the 1/s count pass and end the series on the
// third count. The fourth rate is never used, and with outsideCounts 0 the third count's total is
// also 0.
TEST_F(Series, AStopRateOfZeroEndsTheSeriesOnlyOnACountWithoutCounts) {
    mca.outsideCounts = 0;
    mca.windowRates = {5, 1, 0, 5};
    screen->Open();
    Type(QStringLiteral("2"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("01"),
         QStringLiteral("0"));
    dialogs.expectMessage(QStringLiteral("Měření ukončeno podmínkou :\r\nIMP_spektrum / "
                                         "Cas_mereni_o (0,00) < 0"));
    screen->StartMeasurement();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(mca.starts(), 3);
    // A series ended by the STOP rate goes to Idle and keeps RepeatNumber 3, unlike a stopped
    // series.
    EXPECT_EQ(state.repeat.RepeatState, RepeatSettings::Idle);
    EXPECT_EQ(table().Cell(3, 3), QStringLiteral("0"));
    EXPECT_EQ(LogLines().size(), 3) << "the last count is logged before the series ends";
    EXPECT_EQ(state.repeat.RepeatNumber, 3);
}

// The compared rate is the count's total over its time. The 500/507 of the stop test below show
// that the MCA adds 7 counts outside the window, so 100/s for 10 s gives 1007 / 10 = 100.70 < 150.
TEST_F(Series, AStopRateAboveTheCountRateEndsAfterTheFirstCount) {
    mca.windowRates = {100, 100};
    screen->Open();
    Type(QStringLiteral("10"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"),
         QStringLiteral("150"));
    dialogs.expectMessage(QStringLiteral("(100,70) < 150"));
    screen->StartMeasurement();
    EXPECT_EQ(mca.starts(), 1);
}

// The stop comes 5 s into a 10 s count. The count still runs to its preset time, giving 500 = 50/s
// × 10 s, and the wait after it lasts a single pass.
TEST_F(Series, StopDuringACountEntersItsValuesInItsOwnRowAndTheLog) {
    mca.windowRates = {50, 60};
    screen->Open();
    Type(QStringLiteral("10"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("30"));
    clock.at(5, [this] { screen->StopMeasurement(); });
    screen->StartMeasurement();

    EXPECT_EQ(mca.starts(), 1);
    EXPECT_LT(clock.elapsedSeconds(), 13.0) << "the wait after a stop lasts one pass";
    EXPECT_EQ(table().Cell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(table().Cell(1, 2), QStringLiteral("500"));
    EXPECT_EQ(table().Cell(1, 3), QStringLiteral("507"));
    EXPECT_EQ(table().Cell(1, 4), QStringLiteral("10,0"));
    EXPECT_EQ(RepeatTable::Headers()[0], QStringLiteral("č")) << "the header is not a data row";
    const QStringList log = LogLines();
    ASSERT_EQ(log.size(), 1);
    // A log line is number;start time;window counts;total counts;counting time, with a decimal
    // comma.
    EXPECT_EQ(log[0], QStringLiteral("1;") + table().Cell(1, 1) + QStringLiteral(";500;507;10,0"));
    EXPECT_EQ(view.labels[1], QStringLiteral("N[Imp] = 500 / 507"));
    EXPECT_EQ(view.labels[0], QStringLiteral("Čas : 10,0 / 10,0"));
    EXPECT_EQ(state.repeat.RepeatNumber, 0);

    // From Stopped nothing is read: the settings in force, numbering from 1.
    Type(QStringLiteral("99"), QStringLiteral("x"), QStringLiteral(""), QStringLiteral(""));
    clock.at(clock.elapsedSeconds() + 3, [this] { screen->StopMeasurement(); });
    screen->StartMeasurement();
    EXPECT_EQ(state.repeat.RepeatCountTime, 10);
    EXPECT_EQ(table().Cell(1, 2), QStringLiteral("600")) << "row 1 overwritten by the new series";
}

TEST_F(Series, ACountThatCannotBeStartedGetsAnEmptyRowAndTheSeriesGoesOn) {
    mca.windowRates = {20, 20};
    mca.answerStart = false; // the first start goes unanswered
    int started = 0;
    // From the second CST on, the MCA answers starts again, so only the first count fails.
    mca.onSend = [this, &started](const QString& name) {
        if (name == QStringLiteral("CST") && ++started == 2)
            mca.answerStart = true;
    };
    screen->Open();
    // The STOP rate of 1000 ends the series on the second count: (20 × 2 + 7) / 2 = 23.5 < 1000.
    Type(QStringLiteral("2"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"),
         QStringLiteral("1000"));
    // The first count has no values, so the STOP rate does not end the series on it; the second
    // count has a rate of 23.5/s and does.
    dialogs.expectMessage(QStringLiteral("Měření ukončeno"));
    screen->StartMeasurement();

    EXPECT_EQ(table().Cell(1, 0), QStringLiteral("1"));
    EXPECT_FALSE(table().Cell(1, 1).isEmpty());
    for (int c = 2; c <= 4; ++c)
        EXPECT_TRUE(table().Cell(1, c).isEmpty()) << c;
    // 40 = 20/s × 2 s.
    EXPECT_EQ(table().Cell(2, 2), QStringLiteral("40"));
    const QStringList log = LogLines();
    ASSERT_EQ(log.size(), 2);
    // The count that did not start is still logged, with its number and time and three empty
    // values.
    EXPECT_EQ(log[0], QStringLiteral("1;") + table().Cell(1, 1) + QStringLiteral(";;;"));
}

TEST_F(Series, MeasurementTwentyThousandOverwritesItsRowAndTheTableScrolls) {
    mca.windowRates = {1, 2, 3, 4};
    // From Stopped, numbering goes on from 19998, so the counts are numbered 19999 and then 20000
    // three times.
    state.repeat.RepeatState = RepeatSettings::Stopped; // numbering on from RepeatNumber
    state.repeat.RepeatCountTime = 1;
    state.repeat.RepeatNumber = 19998;
    table().Setup(19999);
    // The stop comes at the fourth CST, and that count still completes, as the 4 in row 20000
    // shows.
    mca.onSend = [this](const QString& name) {
        if (name == QStringLiteral("CST") && mca.starts() == 4)
            screen->StopMeasurement();
    };
    screen->StartMeasurement();

    EXPECT_EQ(mca.starts(), 4);
    EXPECT_EQ(table().RowCount(), 20001) << "one spare row after row 20000, no more";
    // Row 19999 keeps the first count's rate of 1, while row 20000 ends with the last count's
    // values.
    EXPECT_EQ(table().Cell(19999, 2), QStringLiteral("1"));
    EXPECT_EQ(table().Cell(20000, 0), QStringLiteral("20000"));
    EXPECT_EQ(table().Cell(20000, 2), QStringLiteral("4")) << "the last count's values";
    EXPECT_TRUE(table().Cell(20001, 0).isEmpty());
    // The table is scrolled so that its top row lies 23 rows above row 20000, i.e. 19977.
    EXPECT_EQ(view.topRow, 20000 - 23);
    const QStringList log = LogLines();
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[3].startsWith(QStringLiteral("20000;")));
    // The counts that overwrite row 20000 are still each logged as a separate line under number
    // 20000.
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("20000;")));
}

TEST_F(Series, TheFirstOpeningShowsAHundredRowsAndAFreshOneAfterASeriesOfTenTwentyFive) {
    screen->Open();
    EXPECT_EQ(table().RowCount(), 100);
    EXPECT_EQ(table().Cell(100, 0), QStringLiteral("100"));
    // Opening selects cell (1, 1).
    EXPECT_EQ(view.current, std::make_pair(1, 1));
    EXPECT_EQ(selected, std::vector<int>{0}) << "Combo1's entry is chosen on the service screen";

    mca.windowRates.assign(10, 5.0);
    Type(QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"));
    mca.onSend = [this](const QString& name) {
        if (name == QStringLiteral("CST") && mca.starts() == 10)
            screen->StopMeasurement();
    };
    screen->StartMeasurement();
    EXPECT_EQ(mca.starts(), 10);
    EXPECT_EQ(state.repeat.RepeatCount, 10);
    // Return after a stopped series closes the screen, where an interrupted one is only hidden,
    // and sets the state to Idle.
    screen->ReturnClicked();
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(state.repeat.RepeatState, RepeatSettings::Idle);

    // The new screen sees the state left by the series of ten 1 s counts and opens with 25 empty
    // rows instead of 100.
    screen = std::make_unique<RepeatScreen>(services, cycle, service, view, timers, host);
    screen->Open();
    EXPECT_EQ(table().RowCount(), 25);
    EXPECT_TRUE(table().Cell(1, 2).isEmpty());
}

TEST_F(Series, TheDemonstrationBuildDividesTheCountsByTheMeasurementNumber) {
    mca.demo = true;
    screen->Open();
    Type(QStringLiteral("2"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"));
    mca.onSend = [this](const QString& name) {
        if (name == QStringLiteral("CST") && mca.starts() == 3)
            screen->StopMeasurement();
    };
    screen->StartMeasurement();
    const int first = table().Cell(1, 2).toInt();
    ASSERT_GT(first, 0);
    // RoundHalfEven sends halves to the even number. For example, a first count of 41 gives 20.5,
    // which rounds to 20 in row 2.
    EXPECT_EQ(table().Cell(2, 2).toInt(), NumberText::RoundHalfEven(first / 2.0));
    EXPECT_EQ(table().Cell(3, 2).toInt(), NumberText::RoundHalfEven(first / 3.0));
}

TEST_F(Series, StartRefusesACountingTimeOfZeroAndReadsAnEmptyHoursFieldAsZero) {
    screen->Open();
    Type(QStringLiteral("0"), QStringLiteral("01"), QStringLiteral("00"), QStringLiteral("00"));
    dialogs.expectMessage(QStringLiteral("Čas měření musí být alespoň 1 s."));
    screen->StartMeasurement();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(mca.starts(), 0);
    // A refused start saves no settings.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("OPAK.CFG")))) << "nothing saved";

    // Preset so the test can see the wait overwritten by the typed fields.
    state.repeat.RepeatWait = {7, 7, 7};
    Type(QStringLiteral("3"), QString(), QStringLiteral("00"), QStringLiteral("02"),
         QStringLiteral("0"));
    // Each CST stops the series, so exactly one count runs before the settings are checked.
    mca.onSend = [this](const QString& name) {
        if (name == QStringLiteral("CST"))
            screen->StopMeasurement();
    };
    screen->StartMeasurement();
    EXPECT_EQ(state.repeat.RepeatWait, (std::array<int32_t, 3>{0, 0, 2}));
    const QStringList cfg = TextFile::ReadLines(path(QStringLiteral("OPAK.CFG"))).lines;
    // OPAK.CFG holds four bracketed sections, each followed by its values padded with one space on
    // either side.
    EXPECT_EQ(cfg, (QStringList{"[Cas mereni]", " 3 ", "[Cas cekani]", " 0 ", " 0 ", " 2 ",
                                "[Nuklid]", " 0 ", "[STOP cetnost]", " 0 "}));
}

TEST_F(Series, OpeningShowsTheSettingsAndAStoredNuclideOutsideTheListBecomesTheFirst) {
    state.repeat.RepeatCountTime = 30;
    state.repeat.RepeatWait = {1, 2, 3};
    state.repeat.RepeatStopRate = 12;
    state.repeat.RepeatNuclide = 7;
    screen->Open();
    // The hours, minutes and seconds are shown with two digits.
    EXPECT_EQ(view.fields, (std::array<QString, 5>{"30", "01", "02", "03", "12"}));
    EXPECT_EQ(view.names, (QStringList{"Tc-99m", "Cs-137"}));
    // Stored nuclide 7 lies outside the two-entry list, so position 0 is shown and written back.
    EXPECT_EQ(view.nuclide, 0);
    EXPECT_EQ(state.repeat.RepeatNuclide, 0);

    screen->NuclideChosen(1);
    EXPECT_EQ(selected.back(), 1);
    EXPECT_EQ(state.plot.SelectedNuclide, 1) << "the service screen counts that window";

    // A double-click opens the system keyboard and focuses that field; the keyboard button opens
    // it too but focuses field 0.
    screen->FieldDoubleClicked(3);
    EXPECT_EQ(keyboards, 1);
    EXPECT_EQ(view.focused, 3);
    screen->Clicked(RepeatScreen::KeyboardButton);
    EXPECT_EQ(keyboards, 2);
    EXPECT_EQ(view.focused, 0);
}

TEST_F(Series, TheWaitCountsDownAndATimerOfTheProgramEndsIt) {
    mca.windowRates = {1, 1};
    screen->Open();
    Type(QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("05"));
    int countdowns = 0;
    QString lastLabel;
    // The view's counters are read at the second CST, after the whole 5 s wait has run.
    mca.onSend = [&, this](const QString& name) {
        if (name == QStringLiteral("CST") && mca.starts() == 2) {
            countdowns = view.countdowns;
            lastLabel = view.labels[2];
            screen->StopMeasurement();
        }
    };
    screen->StartMeasurement();
    // A 5 s wait writes the countdown label once per second, counting down from 5 to 1.
    EXPECT_EQ(countdowns, 5) << "one pass a second";
    EXPECT_EQ(lastLabel, QStringLiteral("Čekám : 1 [s]")); // the last pass before the count
    EXPECT_EQ(timers.Registrations(), 0) << "WaitT is disabled after each wait";
}

} // namespace
