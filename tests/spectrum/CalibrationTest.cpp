// The automatic calibration in virtual time against an MCA that answers from a script.

#include "SpectrumFixture.h"

#include <QFileInfo>

#include <set>

namespace {

// An MCA that calibrates: "CSZ" starts, "GSZ" reports status "1" until the calibration time has
// passed (or "CSP" ended it), then "0" with the outcome. Polls can be left unanswered by number.
class CalibratingMca {
public:
    // Installs the responder on the line, so every frame the code under test writes reaches
    // Answer; the lambda captures this, so the object has to outlive any writes to that line.
    CalibratingMca(FakeLine& line, Clock& clock) : clock_(clock) {
        line.responder = [this](FakeLine& l, const QByteArray& frame) { Answer(l, frame); };
    }

    // One frame as the MCA saw it: the virtual second it arrived and the command with its framing
    // removed, e.g. "GSZ" or "CSZ;10;512;480;540;50".
    struct Received {
        double at;
        QString text;
    };
    // Every frame in order of arrival, including those left unanswered, because Answer records a
    // frame before it checks the silence sets.
    std::vector<Received> received;
    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const auto& r : received)
            out.push_back(r.text);
        return out;
    }
    // Arrival times of the status polls alone; the tests take differences of these to measure the
    // pause between polls and the cost of a time-out.
    std::vector<double> gszTimes() const {
        std::vector<double> out;
        for (const auto& r : received)
            if (r.text == u"GSZ")
                out.push_back(r.at);
        return out;
    }

    // Status field of each GSZ answered before "CSZ"; "1" makes the program see an MCA that is
    // already busy and not start.
    QString statusAtStart = QStringLiteral("0");
    // Outcome field of the final GSZ, sent once the calibration time has run out without a "CSP".
    QString outcome = QStringLiteral("0");
    // Used in place of outcome once "CSP" has set stopped_.
    QString outcomeAfterStop = QStringLiteral("1");
    // Measured in the clock's virtual seconds from the arrival of "CSZ".
    double calibrationSeconds = 5.0;
    std::set<int> silentGsz;  // 1 = the check before "CSZ"
    std::set<QString> silent; // whole commands that are never answered
    // Counts every GSZ, answered or not, before silentGsz is consulted, so silentGsz numbers the
    // GSZ frames from the first one sent; nothing here resets it, so a test that reuses this
    // object sets it back to 0 itself.
    int gszCount = 0;

private:
    // True from "CSZ" until calibrationSeconds have passed, unless "CSP" came first; with 5 s and
    // "CSZ" at 0.1 s, a poll at 5.05 s still gets status "1" and one at 5.2 s gets the final
    // status.
    bool Calibrating() const {
        return started_ && !stopped_ && clock_.elapsedSeconds() - startedAt_ < calibrationSeconds;
    }

    // Strips the framing by dropping the first three characters and the last one, so "#01GSZ" plus
    // its terminator becomes "GSZ"; any frame starting "#GA" is recorded simply as "GA".
    void Answer(FakeLine& line, const QByteArray& frame) {
        const QString f = QString::fromLatin1(frame);
        const QString text =
            f.startsWith(QLatin1String("#GA")) ? QStringLiteral("GA") : f.mid(3).chopped(1);
        received.push_back({clock_.elapsedSeconds(), text});
        // Returning without a reply leaves the caller to wait out its time-out, which is how the
        // tests model an MCA that does not answer.
        if (silent.count(text))
            return;
        QString reply;
        if (text == u"GSZ") {
            // Counted before the silentGsz check, so a silenced poll still advances the numbering
            // for the ones after it.
            ++gszCount;
            if (silentGsz.count(gszCount))
                return;
            if (!started_)
                reply = QStringLiteral("!01GSZ;%1;0;0;+0.0%").arg(statusAtStart);
            else if (Calibrating())
                reply = QStringLiteral("!01GSZ;1;0;0;+0.0%");
            else
                reply = QStringLiteral("!01GSZ;0;%1;498;-3.2%")
                            .arg(stopped_ ? outcomeAfterStop : outcome);
        } else if (text.startsWith(QLatin1String("CSZ;"))) {
            // Any command starting "CSZ;" starts the timer, whatever its parameters; started_
            // stays true for the life of this object.
            started_ = true;
            startedAt_ = clock_.elapsedSeconds();
            reply = QStringLiteral("!01CSZ;0");
        } else if (text == u"CSP;0") {
            // The answer tells whether the calibration was still running, but stopped_ is set in
            // both cases, so the next GSZ reports outcomeAfterStop.
            reply = Calibrating() ? QStringLiteral("!01CSP;0") : QStringLiteral("!01CSP;NA");
            stopped_ = true;
        } else if (text == u"GXT;2,-1") {
            // Builds 1023 values, each followed by '|', all 1 except the 900 at position 498; the
            // outcome test finds that 900 in the shown spectrum, and the header's 1922 as the
            // total of the count label.
            QString values;
            for (int i = 1; i <= 1023; ++i)
                values += (i == 498 ? QStringLiteral("900") : QStringLiteral("1")) + u'|';
            reply = QStringLiteral("!01GXT;2;1024;1922;1922;5.00;4900;") + values;
        } else if (text == u"GN;HW") {
            // ZES=756 and HV=1600 are what the outcome test reads back as gain 0.756 and high
            // voltage 800.
            reply = QStringLiteral("!01GN;HW;HV=1600;MI=10;ZES=756;LLD=20;ULD=1023;");
        } else {
            // Any other command is answered with its name up to the first ';' plus ";0", so
            // "SN;HV=1600" gets "!01SN;0".
            reply = QStringLiteral("!01") + text.section(u';', 0, 0) + QStringLiteral(";0");
        }
        // The reply arrives 0.02 virtual seconds later, terminated by a CR.
        line.send((reply + u'\r').toLatin1(), 0.02);
    }

    Clock& clock_;
    // started_ and stopped_ are never cleared, so one object scripts a single calibration; the
    // outcome test builds a fresh one for each case.
    bool started_ = false;
    bool stopped_ = false;
    double startedAt_ = 0;
};

// Title of the modeless status window; the fixture lets windows with this title pass without an
// answer, so polling is never held up by them.
const QString Informace = QStringLiteral("Informace");

// Service fixture whose line is answered by the calibrating script; the flag selects the
// demonstration build.
class CalibrationTest : public ServiceFixture {
protected:
    explicit CalibrationTest(bool demonstration = false) : ServiceFixture(demonstration) {
        // Gain 1.0 is the baseline that the failed outcomes must leave untouched.
        state.mca.Fwhm = 50;
        state.mca.Gain[1] = 1.0f;
        dialogs.passModelessTitle = Informace;
    }

    // The "Informace" windows shown, in order.
    std::vector<QString> InformationTexts() const {
        // Keeps only the modeless windows titled "Informace", in the order shown, so prompts and
        // other windows are left out.
        std::vector<QString> out;
        for (const auto& s : dialogs.seen)
            if (s.kind == FakeDialogs::Kind::Modeless && s.promptRequest.title == Informace)
                out.push_back(s.text);
        return out;
    }
    // Searches from the end, so it returns the most recent prompt, here the result window; it
    // gives null when no prompt was shown.
    const FakeDialogs::Seen* LastPrompt() const {
        for (auto it = dialogs.seen.rbegin(); it != dialogs.seen.rend(); ++it)
            if (it->kind == FakeDialogs::Kind::Prompt)
                return &*it;
        return nullptr;
    }

    // Built after the base, so the fixture's line and clock already exist when the responder is
    // installed on them.
    CalibratingMca calibrating{line, clock};
};

const QString Crlf = QStringLiteral("\r\n");

} // namespace

// The first prompt is answered with button 2, "Storno", so nothing must be written to the MCA, and
// the calibration button disabled beforehand must come back enabled.
TEST_F(CalibrationTest, StornoSendsNothing) {
    dialogs.expectPrompt(2);
    view.enabled[Command::Calibration] = false;

    screen.Calibrate();

    ASSERT_EQ(dialogs.seen.size(), 1u);
    const PromptRequest& ask = dialogs.seen[0].promptRequest;
    EXPECT_EQ(ask.title, QStringLiteral("Kalibrace MCA"));
    // The lone CR between the two sentences is kept.
    EXPECT_EQ(
        ask.text,
        QStringLiteral("\r\n\r\nVlož kontrolní zářič Cs-137 na detektor\ra poté zmáčkni START."));
    EXPECT_EQ(ask.button1, QStringLiteral("START"));
    EXPECT_EQ(ask.button2, QStringLiteral("Storno"));
    EXPECT_TRUE(ask.button2Visible);
    EXPECT_TRUE(line.written.empty());
    // A single true entry: the toolbar is re-enabled but never disabled, because the calibration
    // never began.
    EXPECT_EQ(view.toolbarPanel, std::vector<bool>{true});
    EXPECT_TRUE(view.enabled[Command::Calibration]);
    EXPECT_FALSE(screen.calibration().Running());
}

// Three ways to stop before calibrating: a busy status, an unanswered first check, and an
// unanswered "CSZ"; in each case the panel ends as it was before.
TEST_F(CalibrationTest, NoStartWhenTheMcaIsBusySilentOrRefusesNothing) {
    const struct {
        const char* what;
        QString statusAtStart;
        bool checkSilent;
        bool cszSilent;
        std::vector<QString> sent;
    } cases[] = {
        {"busy", QStringLiteral("1"), false, false, {QStringLiteral("GSZ")}},
        {"check unanswered", QStringLiteral("0"), true, false, {QStringLiteral("GSZ")}},
        {"CSZ unanswered",
         QStringLiteral("0"),
         false,
         true,
         {QStringLiteral("GSZ"), QStringLiteral("CSZ;10;512;480;540;50")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One MCA object serves all the cases, so its log, poll count and silences are reset; with
        // gszCount at 0, silentGsz {1} hits this case's first check.
        calibrating.received.clear();
        calibrating.gszCount = 0;
        calibrating.statusAtStart = c.statusAtStart;
        calibrating.silentGsz = c.checkSilent ? std::set<int>{1} : std::set<int>{};
        calibrating.silent = c.cszSilent
                                 ? std::set<QString>{QStringLiteral("CSZ;10;512;480;540;50")}
                                 : std::set<QString>{};
        view.toolbarPanel.clear();
        view.enabled[Command::ControlStart] = true;
        view.enabled[Command::ControlStop] = false;
        dialogs.expectPrompt(1);

        screen.Calibrate();

        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(calibrating.texts(), c.sent);
        // Disabled while the attempt runs and enabled again once it fails.
        EXPECT_EQ(view.toolbarPanel, (std::vector<bool>{false, true}));
        EXPECT_TRUE(view.enabled[Command::ControlStart]);
        EXPECT_FALSE(view.enabled[Command::ControlStop]);
        EXPECT_EQ(state.instrument.McaState, 0);
        EXPECT_FALSE(state.instrument.CountRunning);
    }
    // The busy MCA's status was shown in the information window.
    ASSERT_FALSE(InformationTexts().empty());
    // Comes from the busy case, the first one, whose check answered "!01GSZ;1;0;0;+0.0%"; each
    // field is shown on its own line.
    EXPECT_EQ(InformationTexts().front(),
              QStringLiteral("Stav kalibrace\r\nStatus = 1\r\nFlaf = 0\r\nPik_S = 0\r\n"
                             "Změna zesílení = +0.0%"));
}

// Each outcome code is paired with its result text; only code "0" reads the settings back from the
// MCA afterwards.
TEST_F(CalibrationTest, OutcomesWithTheirTexts) {
    const struct {
        QString code;
        QString text;
        bool readsSettingsBack;
    } cases[] = {
        {QStringLiteral("0"),
         Crlf + Crlf + QStringLiteral("Kalibrace proběhla úspěšně !") + Crlf +
             QStringLiteral("Proces měření je ukončen !"),
         true},
        {QStringLiteral("1"),
         Crlf + Crlf + QStringLiteral("POZOR, kalibrace neproběhla !") + Crlf +
             QStringLiteral("Nebyl nalezen pík !") + Crlf +
             QStringLiteral("Proces měření je ukončen !"),
         false},
        {QStringLiteral("2"),
         Crlf + Crlf + QStringLiteral("POZOR, kalibrace neproběhla !") + Crlf +
             QStringLiteral("výsledné zesílení je mimo povolené meze !") + Crlf +
             QStringLiteral("Proces měření je ukončen !"),
         false},
        // A code the program does not know: no claim either way.
        {QStringLiteral("7"),
         Crlf + Crlf + QStringLiteral("POZOR, výsledek kalibrace není znám !") + Crlf +
             QStringLiteral("Proces měření je ukončen !"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // A fresh MCA for each outcome.
        FakeLine freshLine{clock};
        // A new line, script, link, view and screen for each case, because the script keeps its
        // started and stopped flags; the state is shared, so the gain is set back to 1.0 by hand.
        CalibratingMca mcaScript{freshLine, clock};
        mcaScript.outcome = c.code;
        McaLink freshLink{services, freshLine.factory()};
        freshLink.SetMcaAddress(QStringLiteral("01"));
        FakeServiceView freshView{state};
        ServiceScreen freshScreen{services, freshLink, freshView};
        state.mca.Gain[1] = 1.0f;
        dialogs.seen.clear();
        dialogs.expectPrompt(1, QStringLiteral("Vlož kontrolní zářič"));
        dialogs.expectPrompt(1, c.text);

        // While it polls, only "Stop" of the panel's MCA buttons may be pressed.
        std::map<Command, bool> duringPolls;
        bool runningDuringPolls = false;
        // Takes a snapshot 2.5 s after the start, while polling is under way.
        clock.at(clock.elapsedSeconds() + 2.5, [&] {
            duringPolls = freshView.enabled;
            runningDuringPolls = state.instrument.CountRunning;
        });
        std::vector<QStringList> audited;
        freshScreen.setAudit(
            [&](const QString& action, const QString& object, const QString& details) {
                audited.push_back({action, object, details});
            });
        const double start = clock.elapsedSeconds();
        freshScreen.Calibrate();

        EXPECT_TRUE(dialogs.allAnswered());
        const PromptRequest& result = LastPrompt()->promptRequest;
        EXPECT_EQ(result.title, QStringLiteral("Výsledek KALIBRACE"));
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.button1, QStringLiteral("Ok"));
        EXPECT_FALSE(result.button2Visible);

        const std::vector<QString> sent = mcaScript.texts();
        ASSERT_GE(sent.size(), 6u);
        EXPECT_EQ(sent[0], QStringLiteral("GSZ"));
        EXPECT_EQ(sent[1], QStringLiteral("CSZ;10;512;480;540;50"));
        const size_t n = sent.size();
        // After success "GN;HW" follows "GXT", so the final status is third from the end;
        // otherwise it is second from the end.
        const size_t tail = c.readsSettingsBack ? 3 : 2;
        EXPECT_EQ(sent[n - tail], QStringLiteral("GSZ")); // the final status
        EXPECT_EQ(sent[n - tail + 1], QStringLiteral("GXT;2,-1"));
        if (c.readsSettingsBack) {
            EXPECT_EQ(sent[n - 1], QStringLiteral("GN;HW"));
            // 0.756 comes from ZES=756 and 800 from HV=1600 in the script's "GN;HW" answer.
            EXPECT_FLOAT_EQ(state.mca.Gain[1], 0.756f);
            EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], 800.0f);
        } else {
            EXPECT_FLOAT_EQ(state.mca.Gain[1], 1.0f);
        }
        // Read back, not written: the file follows with the next write.
        EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/MCA.CFG")));

        // Polled once a second until the MCA reported "0" after its 5 s.
        const std::vector<double> polls = mcaScript.gszTimes();
        ASSERT_GE(polls.size(), 6u);
        // Starting at i = 2 skips the gap between the pre-start check and the first poll, and
        // stopping before the last entry skips the final interval; only the steady once-a-second
        // polls are compared.
        for (size_t i = 2; i + 1 < polls.size(); ++i)
            EXPECT_NEAR(polls[i] - polls[i - 1], 1.0, 0.1) << i;
        // The final status comes at the first poll after the 5 s calibration time has run out,
        // about 6.2 s after Calibrate was called.
        EXPECT_NEAR(polls.back() - start, 6.2, 0.3);

        EXPECT_FALSE(duringPolls[Command::ControlStart]);
        EXPECT_TRUE(duringPolls[Command::ControlStop]);
        for (Command index : {Command::Calibration, Command::SpectrumExport, Command::InfoHw,
                              Command::RepeatedMeasurement})
            EXPECT_FALSE(duringPolls[index]) << Commands::Index(index);
        EXPECT_TRUE(runningDuringPolls);
        for (Command index : {Command::ControlStart, Command::Calibration, Command::SpectrumExport,
                              Command::InfoHw, Command::RepeatedMeasurement})
            EXPECT_TRUE(freshView.enabled[index]) << Commands::Index(index);
        EXPECT_FALSE(freshView.enabled[Command::ControlStop]);
        EXPECT_EQ(freshView.toolbarPanel, (std::vector<bool>{false, true}));
        EXPECT_EQ(state.instrument.McaState, 0);
        EXPECT_FALSE(state.instrument.CountRunning);

        // The final spectrum is shown with its labels; the information window is closed.
        EXPECT_EQ(state.instrument.ShownSpectrum[498], 900);
        ASSERT_FALSE(freshView.timeLabels.empty());
        EXPECT_EQ(freshView.timeLabels.back(), QStringLiteral("Čas : 5 / 4,9"));
        EXPECT_EQ(freshView.countLabels.back().left(9), QStringLiteral("N[Imp] = "));
        EXPECT_TRUE(freshView.countLabels.back().endsWith(QStringLiteral(" / 1922")));
        EXPECT_FALSE(dialogs.PromptShown());
        EXPECT_GE(InformationTexts().size(), 6u);
        EXPECT_TRUE(status.messages.empty());

        // The outcome goes into the audit trail, an unknown one as "?".
        ASSERT_EQ(audited.size(), 1u);
        EXPECT_EQ(audited[0][0], QStringLiteral("kalibrace"));
        EXPECT_EQ(audited[0][1], QStringLiteral("MCA 1"));
        // Code "7" is outside the known outcomes, so the audit entry must carry "?".
        const QString code = c.code == u"7" ? QStringLiteral("?") : c.code;
        EXPECT_TRUE(audited[0][2].contains(QStringLiteral("\"vysledek\":\"") + code + u'"'))
            << audited[0][2].toStdString();
    }
}

// The calibration would take 30 s, so Stop at 3.5 s arrives mid-calibration and "CSP" gets
// "!01CSP;0"; the stopped outcome "1" then selects the "no peak found" text.
TEST_F(CalibrationTest, StopDuringThePollEndsItThroughCsp) {
    calibrating.calibrationSeconds = 30;
    calibrating.outcomeAfterStop = QStringLiteral("1");
    dialogs.expectPrompt(1);
    dialogs.expectPrompt(1, QStringLiteral("Nebyl nalezen pík !"));
    std::map<Command, bool> afterStop;
    clock.at(3.5, [&] {
        view.enabled[Command::ControlStop] =
            true; // the real button is enabled; the fake records only
        screen.Stop();
        afterStop = view.enabled;
    });

    screen.Calibrate();

    EXPECT_TRUE(dialogs.allAnswered());
    const std::vector<QString> sent = calibrating.texts();
    const auto csp = std::find(sent.begin(), sent.end(), QStringLiteral("CSP;0"));
    ASSERT_NE(csp, sent.end());
    // After "CSP": the final status, the spectrum, no more polls.
    EXPECT_EQ(std::vector<QString>(csp + 1, sent.end()),
              (std::vector<QString>{QStringLiteral("GSZ"), QStringLiteral("GXT;2,-1")}));
    // Well below 30 s, so polling ended because of "CSP", not because the calibration time ran
    // out.
    EXPECT_LT(clock.elapsedSeconds(), 8.0);
    // "Stop" leaves the panel locked until the outcome is shown.
    for (Command index : {Command::ControlStart, Command::Calibration, Command::ControlStop,
                          Command::SpectrumExport, Command::InfoHw, Command::RepeatedMeasurement})
        EXPECT_FALSE(afterStop[index]) << Commands::Index(index);
    EXPECT_TRUE(view.enabled[Command::ControlStart]);
    EXPECT_TRUE(view.enabled[Command::InfoHw]);
    EXPECT_FALSE(view.enabled[Command::ControlStop]);
    EXPECT_EQ(state.instrument.McaState, 0);
}

// GSZ 1 is the check before "CSZ" and GSZ 2 the first poll, so silencing 3 leaves the second poll
// unanswered.
TEST_F(CalibrationTest, UnansweredPollCostsItsTimeOutAndTheNextFollowsAtOnce) {
    calibrating.silentGsz = {3}; // the second poll
    dialogs.expectPrompt(1);
    dialogs.expectPrompt(1, QStringLiteral("Kalibrace proběhla úspěšně !"));

    screen.Calibrate();

    const std::vector<double> polls = calibrating.gszTimes();
    ASSERT_GE(polls.size(), 5u);
    // Both of these polls are answered, so the normal 1 s pause separates them.
    EXPECT_NEAR(polls[2] - polls[1], 1.0, 0.1); // answered: the 1 s pause
    // The unanswered poll costs a 3 s time-out, and the next poll follows with no added pause.
    EXPECT_NEAR(polls[3] - polls[2], 3.0, 0.1); // unanswered: the time-out, no pause
    EXPECT_NEAR(polls[4] - polls[3], 1.0, 0.1);
    EXPECT_TRUE(status.messages.empty());
}

// Only "GN;HW" goes unanswered, so the calibration succeeds but the read-back fails: an error is
// reported, the success text still appears, and the gain stays at 1.0.
TEST_F(CalibrationTest, SettingsUnreadAfterSuccessAreReportedAndSuccessStillShown) {
    calibrating.silent = {QStringLiteral("GN;HW")};
    dialogs.expectPrompt(1);
    dialogs.expectPrompt(1, QStringLiteral("Kalibrace proběhla úspěšně !"));

    screen.Calibrate();

    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(status.messages, std::vector<QString>{QStringLiteral("Chyba komunikace ! (GN;HV)")});
    EXPECT_FLOAT_EQ(state.mca.Gain[1], 1.0f);
}

// With a 2 s calibration, the fifth GSZ is the one that would carry the final status; leaving it
// unanswered makes it the last frame sent, so no "GXT" follows.
TEST_F(CalibrationTest, FinalStatusOrSpectrumUnanswered) {
    // The final status unanswered: the information window closes and the outcome is unknown.
    calibrating.calibrationSeconds = 2;
    calibrating.silentGsz = {5};
    dialogs.expectPrompt(1);
    dialogs.expectPrompt(1, QStringLiteral("POZOR, výsledek kalibrace není znám !"));
    screen.Calibrate();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(dialogs.PromptShown());
    EXPECT_EQ(calibrating.texts().back(), QStringLiteral("GSZ"));
    EXPECT_TRUE(view.enabled[Command::ControlStart]);
    EXPECT_FALSE(view.enabled[Command::ControlStop]);
}

// Only the spectrum read fails: the error message is reported and the outcome "2" text is still
// shown.
TEST_F(CalibrationTest, FinalSpectrumUnreadIsReportedAndTheOutcomeStillShown) {
    calibrating.calibrationSeconds = 2;
    calibrating.outcome = QStringLiteral("2");
    calibrating.silent = {QStringLiteral("GXT;2,-1")};
    dialogs.expectPrompt(1);
    dialogs.expectPrompt(1, QStringLiteral("výsledné zesílení je mimo povolené meze !"));
    screen.Calibrate();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(status.messages, std::vector<QString>{QStringLiteral("Chyba při čtení spektra !")});
}

// Same fixture with the demonstration flag set.
class DemoCalibrationTest : public CalibrationTest {
protected:
    DemoCalibrationTest() : CalibrationTest(true) {}
};

// In the demonstration build the first prompt is shown and answered, yet no frame is written, and
// the toolbar is disabled and then enabled again.
TEST_F(DemoCalibrationTest, DemonstrationBuildNeverStarts) {
    dialogs.expectPrompt(1);
    screen.Calibrate();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_TRUE(line.written.empty());
    EXPECT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(view.toolbarPanel, (std::vector<bool>{false, true}));
}
