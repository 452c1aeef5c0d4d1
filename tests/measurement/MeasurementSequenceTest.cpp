/*
 * Drives MeasurementSequence through whole measurements against fakes of the MCA, the screens, the
 * storage and the dialogs, then checks what each path leaves behind. The fixture fills the shared
 * state with a logged-in user, a sample time, a voltage and a handed-over kit of method code 1.
 * Each test queues answers into the fakes before it calls StartMeasurement: background choices,
 * sample-time choices, result-window answers, the window rates the MCA reports, and the prompts
 * the dialogs expect, in order. Afterwards the tests read the commands sent to the MCA, the rows
 * handed to storage, the recorded windows and labels, and the shared state. Most tests end by
 * checking that the panel is idle again.
 */
#include "measurement/MeasurementSequence.h"

#include "core/Services.h"
#include "measurement/ResultPresentation.h"

#include "MeasurementFakes.h"
#include "TestServices.h"

#include <gtest/gtest.h>

namespace {

using Background = MeasurementScreens::BackgroundAnswer;
using Sample = MeasurementScreens::SampleTimeAnswer;
using PurityComputation::Verdict;

// The first field is the worker's choice. 2 skips the background series, while Background{1, 3,
// 10} further down runs 3 counts of 10 s, as BackgroundRepetitions and BackgroundTime then show.
const Background SkipBackground{2, 3, 10};
// Choice 1 goes on with a sample time of 10 s. Sample{2, ...} answers Storno, after which no part
// is counted.
const Sample TenSeconds{1, 10};

// The Czech prompts and labels are compared as UTF-8 literals, and fromUtf8 keeps their accented
// letters intact.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Owns the fakes and the sequence under test. The shared state, clock, dialogs, status line and
// services come from ServicesTest.
class MeasurementSequenceTest : public ServicesTest {
protected:
    // Sets a logged-in user at index 1 and a 1025-channel shown spectrum. HandOverTestKit fills
    // the selected kit, and its method code is then forced to 1, the scheme with a SPODNÍ and a
    // HORNÍ part that the prompts below assume.
    MeasurementSequenceTest() {
        state.shell.CurrentUserName = u8("Novák");
        state.shell.CurrentUserIndex = 1;
        state.mca.SampleTime = 10;
        state.mca.HighVoltage[1] = 800;
        state.instrument.ShownSpectrum.assign(1025, 0);
        HandOverTestKit(state);
        state.kits.SelectedKit.Metoda = 1;
    }

    // The worker answers "START" to the prompts of these parts, in order.
    void startParts(std::initializer_list<const char*> promptLines) {
        // The dialogs fake answers each line with button 1 (START). The order must match the order
        // in which the scheme shows its parts.
        for (const char* line : promptLines)
            dialogs.expectPrompt(1, u8(line));
    }
    void expectStopNotice() {
        dialogs.expectPrompt(1, u8("Měření bylo zastaveno příkazem STOP !"));
    }
    // Every path ends here, refusals and stops included. It checks that each queued dialog was
    // used, that the toolbar, panel buttons and MCA switch are enabled again, that the counting
    // window is closed, and that neither a count nor the sequence is still running.
    void expectIdleAfterwards() {
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_TRUE(screens.toolbarEnabled);
        EXPECT_TRUE(screens.panelButtonsEnabled);
        EXPECT_TRUE(screens.mcaSwitchEnabled);
        EXPECT_FALSE(screens.countingOpen);
        EXPECT_FALSE(state.instrument.CountRunning);
        EXPECT_FALSE(sequence.running());
    }

    // Declared before sequence, which is handed these fakes in its constructor. Members are built
    // in declaration order, so moving sequence above them would pass it fakes that are not yet
    // built.
    FakeMca mca{state, clock};
    FakeScreens screens{state};
    FakeStorage storage;
    MeasurementSequence sequence{services, mca, screens, storage};
};

} // namespace

// A user name like the one set here counts as nobody logged in. The refusal prompt is shown, the
// kit register is opened once, and no command reaches the MCA.
TEST_F(MeasurementSequenceTest, NobodyLoggedInIsRefusedWithoutTouchingTheMca) {
    state.shell.CurrentUserName = QStringLiteral("Neznamy");
    dialogs.expectPrompt(1, u8("Nemáte určeného UŽIVATELE !"));
    sequence.StartMeasurement(HandedOver(state));
    EXPECT_TRUE(mca.sent.empty());
    EXPECT_EQ(screens.kitRegisterShown, 1);
    EXPECT_EQ(dialogs.seen.at(0).promptRequest.title, QStringLiteral("Pozor"));
    EXPECT_TRUE(dialogs.seen.at(0).promptRequest.text.endsWith(u8("MUSÍTE SE PŘIHLÁSIT !")));
    expectIdleAfterwards();
}

// Codes 0 and 14 have no scheme. Each run returns without sending any command to the MCA and
// leaves the panel idle.
TEST_F(MeasurementSequenceTest, MethodWithoutSchemeEndsSilently) {
    for (int code : {0, 14}) {
        state.kits.SelectedKit.Metoda = code;
        sequence.StartMeasurement(HandedOver(state));
        EXPECT_TRUE(mca.sent.empty());
        expectIdleAfterwards();
    }
}

// Background skipped: the parts are corrected with the rate of the last series, and the row
// holds what the panel and the pass held.
TEST_F(MeasurementSequenceTest, SkippedBackgroundKeepsTheLastRateAndStoresTheRow) {
    // Worked numbers: the window rates 25 and 105, less the kept rate 5, give Spod_1 = 20 and
    // Horn_1 = 100. Label2_2 then shows 100 / (20 + 100) = 83,33 and the verdict is Fail.
    state.measurement.BackgroundRate = 5;
    screens.backgroundAnswers = {SkipBackground};
    screens.sampleAnswers = {TenSeconds};
    screens.resultAnswers = {1};
    mca.windowRates = {25, 105};
    startParts(
        {"Vlož SPODNÍ část chromatogramu na hrazdu", "Vlož HORNÍ část chromatogramu na hrazdu"});

    sequence.StartMeasurement(HandedOver(state));

    // One count per part. The background is skipped, so no count is started for it.
    EXPECT_EQ(mca.starts(), 2);
    EXPECT_EQ(dialogs.seen.at(0).promptRequest.title, u8(" Pertechnetát / CHROMATOGRAFIE I"));
    EXPECT_EQ(dialogs.seen.at(0).promptRequest.button1, QStringLiteral("START"));
    EXPECT_EQ(dialogs.seen.at(0).promptRequest.button2, QStringLiteral("Storno"));
    ASSERT_EQ(storage.rows.size(), 1u);
    const ResultRecord& row = storage.rows[0];
    EXPECT_EQ(row.ID, 1);
    EXPECT_EQ(row.Metoda, 1);
    EXPECT_EQ(row.Uzivatel_M, u8("Novák"));
    EXPECT_EQ(row.Nazev_Kitu, u8(" Pertechnetát"));
    EXPECT_EQ(row.Nuklid, QStringLiteral(" Tc-99m"));
    EXPECT_FLOAT_EQ(row.Spod_1, 20);
    EXPECT_FLOAT_EQ(row.Horn_1, 100);
    EXPECT_FLOAT_EQ(row.Pozadi, 5);
    EXPECT_FLOAT_EQ(row.Cistota, 95);
    EXPECT_FLOAT_EQ(row.Necistota, 5);
    EXPECT_FLOAT_EQ(row.Par_1, 1.5f);
    EXPECT_EQ(row.Datum_Mereni, clock.now());
    EXPECT_EQ(state.measurement.CurrentResult, row);
    ASSERT_EQ(screens.results.size(), 1u);
    EXPECT_EQ(screens.results[0].text(QStringLiteral("Label2_2")), QStringLiteral("83,33"));
    EXPECT_EQ(screens.results[0].evaluation.verdict, Verdict::Fail);
    EXPECT_EQ(state.mca.CountTime, 10);
    EXPECT_EQ(screens.labels[17], QStringLiteral("Čas : 10 / 10"));
    // The upper part's rate of 105 over the 10 s count gives the 1050 on the left of this label.
    EXPECT_EQ(screens.labels[15], QStringLiteral("N[Imp] = 1050 / 1057"));
    // The counts leave the configured voltage as it was.
    EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], 800);
    expectIdleAfterwards();
}

// Case 0 averages the window rates over the three counts: (10 + 20 + 30) / 3 = 20. Case 1 reads no
// set rates and relies on the MCA fake's simulation instead.
TEST_F(MeasurementSequenceTest, BackgroundIsTheMeanOfItsCounts) {
    const struct {
        int16_t demo;
        std::deque<double> rates;
        float background;
        const char* label;
    } cases[] = {
        {0, {10, 20, 30}, 20, "N  [s    ] = 20,00"},
        // 20 polls of 0.5 s each add 100 counts: 2000 counts in 10 s, 200/s, divided by 100.
        {1, {}, 2, "N  [s    ] = 2,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.demo);
        mca.demo = c.demo != 0;
        mca.windowRates = c.rates;
        // The counters and recorded counts are cleared so that each case is checked on its own.
        // The state keeps whatever the earlier case left.
        mca.simulations = 0;
        screens.counts.clear();
        screens.backgroundAnswers = {Background{1, 3, 10}};
        screens.sampleAnswers = {Sample{2, 10}};
        sequence.StartMeasurement(HandedOver(state));
        EXPECT_FLOAT_EQ(state.measurement.BackgroundRate, c.background);
        EXPECT_EQ(screens.labels[12], QString::fromUtf8(c.label));
        EXPECT_EQ(state.mca.BackgroundTime, 10);
        EXPECT_EQ(state.measurement.BackgroundRepetitions, 3);
        ASSERT_EQ(screens.counts.size(), 3u);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(screens.counts[size_t(n)].title, u8("Informace o měření pozadí"));
            EXPECT_EQ(screens.counts[size_t(n)].number, n + 1);
        }
        // In the demonstration case, three counts of 20 polls each give 60 simulations.
        EXPECT_EQ(mca.simulations, c.demo ? 60 : 0);
        if (c.demo) {
            EXPECT_EQ(screens.labels[17], QStringLiteral("Čas : 10 / 10"));
            // The shown spectrum gathers all three counts: 3 × 2000 in the window channel.
            EXPECT_EQ(state.instrument.ShownSpectrum[FakeWindowChannel], 3 * 2000);
        }
        // The sample-time answer is Storno, so the run ends after the background and stores
        // nothing.
        EXPECT_TRUE(storage.rows.empty());
        expectIdleAfterwards();
    }
}

// The kept rate 4 must be cleared to 0 once the series is stopped, and no sample time may be
// offered.
TEST_F(MeasurementSequenceTest, StopInTheSecondBackgroundCountEndsTheMeasurement) {
    state.measurement.BackgroundRate = 4;
    screens.backgroundAnswers = {Background{1, 3, 10}};
    mca.windowRates = {10, 20, 30};
    // Arms the screens fake to press STOP during the background counts. The prompts queued below
    // expect the count's own stop notice first and then the notice that the whole series ended.
    screens.stopAt(u8("pozadí"), 2, 3);
    expectStopNotice();
    dialogs.expectPrompt(1, u8("Měření pozadí bylo ukončeno příkazem STOP !"));

    sequence.StartMeasurement(HandedOver(state));

    // The second count was started and stopped, and the third never starts.
    EXPECT_EQ(mca.starts(), 2);
    // Each of these two commands is sent exactly once in the whole run.
    EXPECT_EQ(std::count(mca.sent.begin(), mca.sent.end(), QStringLiteral("CSP")), 1);
    EXPECT_EQ(std::count(mca.sent.begin(), mca.sent.end(), QStringLiteral("GXT1")), 1);
    EXPECT_EQ(screens.serviceStops, 1);
    EXPECT_FLOAT_EQ(state.measurement.BackgroundRate, 0);
    EXPECT_TRUE(screens.sampleTimesOffered.empty());
    expectIdleAfterwards();

    // The next measurement, background skipped, goes on to the sample time.
    screens.backgroundAnswers = {SkipBackground};
    screens.sampleAnswers = {Sample{2, 10}};
    sequence.StartMeasurement(HandedOver(state));
    EXPECT_EQ(screens.sampleTimesOffered.size(), 1u);
    expectIdleAfterwards();
}

// "STOP" in a sample count: schemes 1-6 end, scheme 7 goes on with the next strip, schemes
// 8-10 go on with the next part.
TEST_F(MeasurementSequenceTest, StopInASampleCountFollowsTheFlowOfTheScheme) {
    // Worked case for code 10: pair 1 gives 5 and 95, and STOP in SPODNÍ č.2 drops pair 2 with its
    // 50. Pair 3 then gives 97 and 3, so Spod_2 and Horn_2 stay 0. A STOP in pair 3 leaves no
    // result, and so does a STOP in the last part of schemes 1, 7 and 12. In scheme 11 the stopped
    // middle part keeps the rate of its own polls, so 5, 90 and 5 are all stored.
    const struct {
        int code;
        std::deque<double> rates;
        const char* stopTitle;
        int stopShow;
        std::vector<const char*> prompts; // part prompts answered START; "STOP" marks the notice
        bool result;
        MethodCatalogue::Rates stored;
        Verdict verdict;
    } cases[] = {
        {1,
         {30},
         "SPODNÍ",
         3,
         {"Vlož SPODNÍ část chromatogramu na hrazdu", "STOP"},
         false,
         {},
         Verdict::CannotEvaluate},
        {7,
         {90, 10},
         "SUPERNATANT",
         4,
         {"Vlož SEDIMENT do studny", "Vlož SUPERNATANT do studny", "STOP"},
         false,
         {},
         Verdict::CannotEvaluate},
        {10,
         {5, 95, 50, 97, 3},
         "SPODNÍ č.2",
         3,
         {"Vlož SPODNÍ část chromatogramu č.1 na hrazdu",
          "Vlož HORNÍ část chromatogramu č.1 na hrazdu",
          "Vlož SPODNÍ část chromatogramu č.2 na hrazdu", "STOP",
          "Vlož SPODNÍ část chromatogramu č.3 na hrazdu",
          "Vlož HORNÍ část chromatogramu č.3 na hrazdu"},
         true,
         {5, 0, 97, 95, 0, 3},
         Verdict::CannotEvaluate},
        {10,
         {5, 95, 10, 90, 97},
         "SPODNÍ č.3",
         3,
         {"Vlož SPODNÍ část chromatogramu č.1 na hrazdu",
          "Vlož HORNÍ část chromatogramu č.1 na hrazdu",
          "Vlož SPODNÍ část chromatogramu č.2 na hrazdu",
          "Vlož HORNÍ část chromatogramu č.2 na hrazdu",
          "Vlož SPODNÍ část chromatogramu č.3 na hrazdu", "STOP"},
         false,
         {},
         Verdict::CannotEvaluate},
        {11,
         {5, 90, 5},
         "STŘEDNÍ",
         5,
         {"Vlož SPODNÍ část chromatogramu na hrazdu", "Vlož STŘEDNÍ část chromatogramu na hrazdu",
          "STOP", "Vlož HORNÍ část chromatogramu na hrazdu"},
         true,
         {5, 90, 5, 0, 0, 0},
         Verdict::Fail},
        {12,
         {10, 85, 5},
         "3.ELUÁT",
         4,
         {"Vlož 1.ELUÁT", "Vlož 2.ELUÁT", "Vlož 3.ELUÁT", "STOP"},
         false,
         {},
         Verdict::CannotEvaluate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.stopTitle);
        // Rows, results and the kept rate are reset for each case. mca.sent is not reset, but no
        // check in this test counts starts.
        state.kits.SelectedKit.Metoda = c.code;
        storage.rows.clear();
        screens.results.clear();
        screens.backgroundAnswers = {SkipBackground};
        screens.sampleAnswers = {TenSeconds};
        screens.resultAnswers = {1};
        screens.stopAt(u8(c.stopTitle), 0, c.stopShow);
        mca.windowRates = c.rates;
        state.measurement.BackgroundRate = 0;
        // Each "STOP" entry queues the stop notice in its place, so the notice and any later part
        // prompts are expected in the order they are listed.
        for (const char* p : c.prompts) {
            if (std::string(p) == "STOP")
                expectStopNotice();
            else
                dialogs.expectPrompt(1, u8(p));
        }
        sequence.StartMeasurement(HandedOver(state));

        ASSERT_EQ(storage.rows.size(), c.result ? 1u : 0u);
        if (c.result) {
            const ResultRecord& r = storage.rows[0];
            const MethodCatalogue::Rates got{r.Spod_1, r.Spod_2, r.Spod_3,
                                             r.Horn_1, r.Horn_2, r.Horn_3};
            const MethodCatalogue::Rates& want = c.stored;
            for (auto slot : {MethodCatalogue::RateSlot::Spod_1, MethodCatalogue::RateSlot::Spod_2,
                              MethodCatalogue::RateSlot::Spod_3, MethodCatalogue::RateSlot::Horn_1,
                              MethodCatalogue::RateSlot::Horn_2, MethodCatalogue::RateSlot::Horn_3})
                EXPECT_NEAR(got[slot], want[slot], 0.5) << int(slot); // a stopped part: its polls
            EXPECT_EQ(screens.results.at(0).evaluation.verdict, c.verdict);
        } else {
            EXPECT_TRUE(screens.results.empty());
        }
        expectIdleAfterwards();
        // Replacing the fake drops what this case armed and recorded before the next case runs.
        screens = FakeScreens(state);
    }
}

// Every scheme counts its parts in the order of the catalogue, with their titles and numbers,
// and each rate lands in its slot.
TEST_F(MeasurementSequenceTest, EverySchemeCountsItsPartsIntoTheirSlots) {
    // Each code from 1 to 13 is run with rates 10, 20, 30, … by part index, so every stored value
    // shows which part filled which slot. For example, a second part whose slot is Horn_1 must put
    // 20 there.
    for (int code = 1; code <= 13; ++code) {
        SCOPED_TRACE(code);
        // The result of MethodScheme is dereferenced directly, so every code in this loop must
        // have a scheme.
        const auto& parts = MethodCatalogue::SchemeParts(*MethodCatalogue::MethodScheme(code));
        state.kits.SelectedKit.Metoda = code;
        storage.rows.clear();
        screens = FakeScreens(state);
        screens.backgroundAnswers = {SkipBackground};
        screens.sampleAnswers = {TenSeconds};
        screens.resultAnswers = {1};
        mca.windowRates.clear();
        for (size_t i = 0; i < parts.size(); ++i) {
            mca.windowRates.push_back(10.0 * double(i + 1));
            dialogs.expectPrompt(1, parts[i].promptLine);
        }
        sequence.StartMeasurement(HandedOver(state));

        ASSERT_EQ(screens.counts.size(), parts.size());
        ASSERT_EQ(storage.rows.size(), 1u);
        const ResultRecord& r = storage.rows[0];
        const MethodCatalogue::Rates got{r.Spod_1, r.Spod_2, r.Spod_3,
                                         r.Horn_1, r.Horn_2, r.Horn_3};
        MethodCatalogue::Rates want;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(screens.counts[i].title, parts[i].countingTitle);
            EXPECT_EQ(screens.counts[i].number, parts[i].number);
            want[parts[i].slot] = 10.0f * float(i + 1);
        }
        // Slots that a scheme does not use must stay at the default of Rates.
        EXPECT_EQ(got, want);
        EXPECT_EQ(screens.results.at(0).window, MethodCatalogue::MethodWindow(code));
        expectIdleAfterwards();
    }
}

// Result answer 2 repeats the pass and answer 1 ends it. Each pass counts both parts again and
// stores its own row.
TEST_F(MeasurementSequenceTest, RepeatedPassStoresEachRow) {
    state.kits.SelectedKit.Metoda = 7;
    screens.backgroundAnswers = {SkipBackground, SkipBackground};
    screens.sampleAnswers = {TenSeconds, Sample{1, 12}};
    screens.resultAnswers = {2, 1};
    mca.windowRates = {90, 10, 80, 20};
    for (int pass = 0; pass < 2; ++pass)
        startParts({"Vlož SEDIMENT do studny", "Vlož SUPERNATANT do studny"});

    sequence.StartMeasurement(HandedOver(state));

    ASSERT_EQ(storage.rows.size(), 2u);
    EXPECT_EQ(storage.rows[0].ID, 1);
    EXPECT_EQ(storage.rows[1].ID, 2);
    EXPECT_FLOAT_EQ(storage.rows[0].Spod_1, 90);
    EXPECT_FLOAT_EQ(storage.rows[1].Spod_1, 80);
    // The clock moves on between passes, so each row gets its own measurement time.
    EXPECT_LT(storage.rows[0].Datum_Mereni, storage.rows[1].Datum_Mereni);
    // The second pass is offered 10, the time chosen in the first pass. Its answer of 12 is what
    // SampleTime keeps.
    EXPECT_EQ(screens.sampleTimesOffered, (std::vector<int>{10, 10}));
    EXPECT_EQ(state.mca.SampleTime, 12);
    EXPECT_EQ(state.measurement.ResultChoice, 1);
    EXPECT_EQ(state.measurement.CurrentResult, storage.rows[1]);
    expectIdleAfterwards();
}

// "Storno" anywhere before the result stores nothing.
TEST_F(MeasurementSequenceTest, StornoEndsWithoutAResult) {
    // partsStarted -1 means Storno in the sample-time window. 0 means Storno on the first part's
    // prompt. 1 means the first part was counted and Storno was pressed on the second.
    const struct {
        Sample sample;
        int partsStarted; // then "Storno" on the next part's prompt
    } cases[] = {{Sample{2, 10}, -1}, {TenSeconds, 0}, {TenSeconds, 1}};
    for (const auto& c : cases) {
        screens.backgroundAnswers = {SkipBackground};
        screens.sampleAnswers = {c.sample};
        mca.windowRates = {30, 70};
        if (c.partsStarted >= 0) {
            for (int i = 0; i < c.partsStarted; ++i)
                dialogs.expectPrompt(1);
            dialogs.expectPrompt(2);
        }
        sequence.StartMeasurement(HandedOver(state));
        // When the sample time is refused, no count starts, hence max(-1, 0) = 0.
        EXPECT_EQ(mca.starts(), std::max(c.partsStarted, 0));
        // Cleared so that the next case counts its starts from zero.
        mca.sent.clear();
        EXPECT_TRUE(storage.rows.empty());
        expectIdleAfterwards();
    }
}

// How a count can end besides finishing: scheme 1 needs every part.
TEST_F(MeasurementSequenceTest, CountsThatMeasuredNothingEndTheMeasurement) {
    // NoAcknowledge: the MCA never answers the start. Refused: it answers with a refusal.
    // SilentUntilStop: polls get no answer until STOP is pressed.
    enum class Fault { NoAcknowledge, Refused, SilentUntilStop };
    const struct {
        Fault fault;
        const char* statusMessage;
        bool stopNotice;
    } cases[] = {
        {Fault::NoAcknowledge, "POZOR, chyba při komunikaci s MCA ! (CST)", false},
        {Fault::Refused, nullptr, false},
        {Fault::SilentUntilStop, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        screens = FakeScreens(state);
        mca.sent.clear();
        status.messages.clear();
        mca.answerStart = c.fault != Fault::NoAcknowledge;
        mca.refuseStart = c.fault == Fault::Refused;
        mca.silentPolls = c.fault == Fault::SilentUntilStop;
        if (mca.silentPolls)
            screens.stopAt(u8("SPODNÍ"), 0, 1); // the window is there before any poll answers
        screens.backgroundAnswers = {SkipBackground};
        screens.sampleAnswers = {TenSeconds};
        mca.windowRates = {30, 70};
        dialogs.expectPrompt(1, u8("Vlož SPODNÍ"));
        if (c.stopNotice)
            expectStopNotice();
        sequence.StartMeasurement(HandedOver(state));
        // Only the unanswered start writes to the status line.
        EXPECT_EQ(status.messages.size(), c.statusMessage ? 1u : 0u);
        if (c.statusMessage) {
            EXPECT_EQ(status.messages.at(0), u8(c.statusMessage));
        }
        // Scheme 1 needs both parts, so after the first part fails the second is never started.
        EXPECT_EQ(mca.starts(), 1);
        EXPECT_TRUE(storage.rows.empty());
        expectIdleAfterwards();
    }
}

// A final read that fails: the message, and the part keeps the rate of its own last poll.
TEST_F(MeasurementSequenceTest, FailedFinalReadUsesTheCountsOwnPolls) {
    screens.backgroundAnswers = {SkipBackground};
    screens.sampleAnswers = {TenSeconds};
    screens.resultAnswers = {1};
    mca.windowRates = {30, 70};
    // The MCA answers polls but not the closing read. Each part then shows the read error and
    // keeps its last polled rate, within 0.1 of the set rate.
    mca.answerFinalRead = false;
    dialogs.expectPrompt(1, u8("Vlož SPODNÍ"));
    dialogs.expectMessage(u8("Chyba při čtení spektra !"));
    dialogs.expectPrompt(1, u8("Vlož HORNÍ"));
    dialogs.expectMessage(u8("Chyba při čtení spektra !"));
    sequence.StartMeasurement(HandedOver(state));
    ASSERT_EQ(storage.rows.size(), 1u);
    EXPECT_NEAR(storage.rows[0].Spod_1, 30, 0.1);
    EXPECT_NEAR(storage.rows[0].Horn_1, 70, 0.1);
    expectIdleAfterwards();
}

// A result that cannot be stored stays on screen until it is stored, once, or knowingly dropped.
TEST_F(MeasurementSequenceTest, FailedStoreIsOfferedAgainAndStoredOnce) {
    // Each case has one store failure. {1} retries and stores. {2, 1} chooses Neukládat and
    // confirms, so the result is dropped. {2, 2} refuses to confirm, which returns to the retry
    // prompt, and the next attempt stores.
    const struct {
        std::vector<uint8_t> answers; // retry prompt, then confirmation when "Neukládat"
        size_t stored;
    } cases[] = {
        {{1}, 1}, {{2, 1}, 0}, {{2, 2}, 1}, // not confirmed: stored at the next attempt
    };
    for (const auto& c : cases) {
        storage.rows.clear();
        storage.triedFlags.clear();
        storage.failures = 1;
        state.measurement.CurrentResult = ResultRecord{};
        screens.backgroundAnswers = {SkipBackground};
        screens.sampleAnswers = {TenSeconds};
        screens.resultAnswers = {1};
        mca.windowRates = {20, 80};
        startParts({"Vlož SPODNÍ", "Vlož HORNÍ"});
        for (uint8_t answer : c.answers)
            dialogs.expectPrompt(answer);
        sequence.StartMeasurement(HandedOver(state));

        // The retry prompt is the first of this case's trailing answers, counted back from the end
        // of what the dialogs saw.
        const auto& retry = dialogs.seen.at(dialogs.seen.size() - c.answers.size()).promptRequest;
        EXPECT_TRUE(retry.text.contains(u8("nepodařilo uložit")));
        // 80 / (20 + 80) gives the 80,00 % quoted in the prompt.
        EXPECT_TRUE(retry.text.contains(QStringLiteral("80,00 %")));
        EXPECT_TRUE(retry.text.contains(u8("Vzorek NEVYHOVUJE !")));
        EXPECT_EQ(retry.button1, u8("Uložit znovu"));
        ASSERT_EQ(storage.rows.size(), c.stored);
        if (c.stored) {
            // Storage saw one failed attempt and then one retry, which is flagged true.
            EXPECT_EQ(storage.triedFlags, (std::vector<bool>{false, true}));
            EXPECT_EQ(state.measurement.CurrentResult, storage.rows[0]);
        } else {
            // A dropped result leaves CurrentResult at the reset value set at the top of the loop.
            EXPECT_EQ(state.measurement.CurrentResult, ResultRecord{});
        }
        expectIdleAfterwards();
    }
}

// The counts run at the voltage the settings hold (set and sent by the service screen's accepted
// field); nothing of the service panel is read, so a value typed there but never accepted (and
// never sent to the MCA) cannot enter the configuration.
TEST_F(MeasurementSequenceTest, CountsLeaveTheConfiguredVoltage) {
    // mca.sent is not cleared between cases, so starts() is cumulative. One start per run gives 1
    // and then 2.
    for (int16_t active : {1, 2}) {
        state.mca.ActiveMca = active;
        state.mca.HighVoltage = {0, 700, 650};
        // One background count of 1 s, then Storno at the sample time.
        screens.backgroundAnswers = {Background{1, 1, 1}};
        screens.sampleAnswers = {Sample{2, 10}};
        mca.windowRates = {1};
        sequence.StartMeasurement(HandedOver(state));
        EXPECT_EQ(mca.starts(), active);
        EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], 700);
        EXPECT_FLOAT_EQ(state.mca.HighVoltage[2], 650);
    }
}

// ShowStoredResult reads CurrentResult for code 5, and these rates give the verdict Fail. Codes 0
// and 14 open no window, so the count of windows stays 1, and no command reaches the MCA.
TEST_F(MeasurementSequenceTest, StoredResultIsShownInTheWindowOfItsCode) {
    state.measurement.CurrentResult.Metoda = 5;
    state.measurement.CurrentResult.Spod_1 = 94.996f;
    state.measurement.CurrentResult.Horn_1 = 5.004f;
    state.measurement.CurrentResult.Cistota = 95;
    state.measurement.CurrentResult.Necistota = 10;
    screens.resultAnswers = {1};
    sequence.ShowStoredResult(5);
    ASSERT_EQ(screens.results.size(), 1u);
    EXPECT_FALSE(screens.results[0].repeatEnabled);
    EXPECT_EQ(screens.results[0].title, QStringLiteral("Výsledky měření CHROMATOGRAFIE V"));
    EXPECT_EQ(screens.results[0].evaluation.verdict, Verdict::Fail);
    for (int code : {0, 14}) {
        sequence.ShowStoredResult(code);
        EXPECT_EQ(screens.results.size(), 1u);
    }
    EXPECT_TRUE(mca.sent.empty());
}
