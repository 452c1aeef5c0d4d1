/*
 * Tests McaLink, which sends one command at a time over a serial line and turns the MCA's reply
 * into state changes, prompts and a log text. A FakeLine on the virtual clock plays the port: its
 * responder sees each written frame and schedules reply bytes. A frame is "#", the address, the
 * command and CR. A reply counts only when it starts with "!" and ends with a lone CR, and bytes
 * after it start the next reply. Port failures go to the status line, while a silent MCA only
 * times out. The later tests cover the connect sequence, switching MCAs and the demonstration
 * instrument.
 */
#include "instrument/McaLink.h"
#include "FakeSerialPort.h"
#include "TestServices.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "instrument/DemoInstrument.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Lets a literal compare as a QByteArray against line.written.
QByteArray frame(const char* text) {
    return QByteArray(text);
}

// An MCA at address "01" that answers the commands a test names, by the frame's command text.
void answer(FakeLine& line, const std::map<QByteArray, QByteArray>& replies, double after = 0.05) {
    // The map and the delay are copied into the responder, so a caller may pass a temporary.
    // "#01GS\r" and "#GA\r" both reduce to their command, and a command missing from the map gets
    // no reply.
    line.responder = [replies, after](FakeLine& l, const QByteArray& f) {
        QByteArray command = f;
        command.chop(1); // CR
        if (command.startsWith("#01"))
            command = command.mid(3);
        else if (command.startsWith('#'))
            command = command.mid(1);
        const auto it = replies.find(command);
        if (it != replies.end())
            l.send(it->second, after);
    };
}

// Builds a GXT reply whose header the tests read as total counts 5000, real time 2.5 and live time
// 2.4. The values first, first+1, … follow, each ended by '|'. The first value lands at index 1 of
// RxSpectrum, so spectrum(1, 1024) puts 1023 at index 1023.
QByteArray spectrum(int first, int values) {
    QByteArray r = "!01GXT;0;1024;5000;4990;2.5;2400;";
    for (int i = 0; i < values; ++i)
        r += QByteArray::number(first + i) + '|';
    return r + '\r';
}

// Port 1, the standard line settings and a known address let every test start past the GA probe.
class McaLinkTest : public ServicesTest {
protected:
    McaLinkTest() {
        link.SetMcaAddress(QStringLiteral("01"));
        state.mca.CommPortNumber = 1;
        state.mca.CommSettings = McaLink::LineSettings;
    }

    FakeLine line{clock};
    McaLink link{services, line.factory()};
};

} // namespace

// A real MCA scales nothing: the background divisor is 1 and repeated counts come back as given,
// unlike the demonstration link below.
TEST_F(McaLinkTest, AnMcaCountsAsItIsAndHasPorts) {
    EXPECT_FALSE(link.SimulatedSpectra());
    EXPECT_EQ(link.BackgroundDivisor(), 1.0);
    EXPECT_EQ(link.RepeatedCounts(1000, 3), 1000);
    EXPECT_TRUE(link.HasSerialPorts());
}

// replyText is "Ok", CR LF and the raw reply. GS;0100 leaves McaState at 1.
TEST_F(McaLinkTest, ReplyIsParsedAndKeptForTheLog) {
    answer(line, {{"GS", "!01GS;0100\r"}});
    const McaReply reply = link.SendMcaCommand("GS");
    ASSERT_TRUE(reply);
    EXPECT_EQ(state.instrument.McaState, 1);
    EXPECT_EQ(reply.frame, QStringLiteral("#01GS\r"));
    EXPECT_EQ(reply.replyText, QStringLiteral("Ok\r\n!01GS;0100\r"));
    EXPECT_EQ(reply.lastCommandText, QStringLiteral("Stav MCA"));
    EXPECT_FALSE(reply.spectrum.has_value());
    ASSERT_EQ(line.opens.size(), 1u); // opened on first use with the settings in force
    EXPECT_EQ(line.opens[0], std::make_pair(1, QStringLiteral("115200,n,8,1")));
    EXPECT_TRUE(status.messages.empty());
}

TEST_F(McaLinkTest, ReplyInPiecesIsJoined) {
    const QByteArray reply = spectrum(1, 1024);
    line.responder = [&](FakeLine& l, const QByteArray&) {
        // The reply arrives in pieces of 1, 2, 7, 100, 3, 2000 and 1 bytes, so the link has to
        // keep reading until the final CR.
        l.sendInPieces(reply, {1, 2, 7, 100, 3, 2000, 1}, 0.02);
    };
    const McaReply read = link.SendMcaCommand("GXT0");
    ASSERT_TRUE(read);
    ASSERT_TRUE(read.spectrum.has_value());
    EXPECT_EQ(read.spectrum->RxSpectrum[1023], 1023);
    EXPECT_EQ(read.spectrum->TotalCounts, 5000);
    EXPECT_FLOAT_EQ(read.spectrum->RealTime, 2.5f);
    EXPECT_FLOAT_EQ(read.spectrum->LiveTime, 2.4f);
}

// None of these endings is taken as a reply, so each command times out, McaState keeps 2 and
// replyText does not start with "Ok". No status message appears, because a silent MCA is not a
// port failure.
TEST_F(McaLinkTest, UnansweredCommandsTimeOutWithoutMessage) {
    const struct {
        const char* what;
        QByteArray reply;
    } cases[] = {
        {"silent", QByteArray()},
        {"CR LF ending", "!01GS;0100\r\n"},
        {"no closing CR", "!01GS;0100"},
        {"no bang", "01GS;0100\r"},
        {"cut off", "!01GXT;0;1024;5000;4990;2.5;2400;1|2|3"},
    };
    for (const auto& c : cases) {
        answer(line, {{"GS", c.reply}});
        state.instrument.McaState = 2;
        const McaReply reply = link.SendMcaCommand("GS");
        EXPECT_FALSE(reply) << c.what;
        EXPECT_EQ(state.instrument.McaState, 2) << c.what;
        EXPECT_FALSE(reply.replyText.startsWith(QStringLiteral("Ok"))) << c.what;
        // What came late would otherwise start the next reply.
        clock.advance(1.0);
        // Closing the port lets the next case start with an empty buffer.
        link.ClosePort();
    }
    EXPECT_TRUE(status.messages.empty());
}

TEST_F(McaLinkTest, LeftoversBecomeTheStartOfTheNextReply) {
    // The MCA answers twice to one command; the second answer is still waiting when the next
    // command is written, and completes it at once.
    bool first = true;
    line.responder = [&](FakeLine& l, const QByteArray&) {
        if (first) {
            l.send("!01GS;0100\r", 0.05);
            // This second answer is cut after "00" and arrives 0.2 s later, after the first
            // exchange has ended.
            l.send("!01GS;00", 0.2);
        }
        first = false;
    };
    ASSERT_TRUE(link.SendMcaCommand("GS"));
    EXPECT_EQ(state.instrument.McaState, 1);
    clock.advance(0.5);
    // The rest arrives before the second command is written, so "!01GS;00" and "00\r" join into a
    // complete reply at once.
    line.send("00\r");
    const McaReply second = link.SendMcaCommand("GS");
    ASSERT_TRUE(second);
    EXPECT_EQ(second.replyText, QStringLiteral("Ok\r\n!01GS;0000\r"));
    EXPECT_EQ(state.instrument.McaState, 0);
}

// No CR ever follows the "!", so the read ends by time-out, and replyText must stay under 70 KiB
// however much arrived.
TEST_F(McaLinkTest, EndlessStreamEndsLikeATimeOutWithBoundedMemory) {
    line.stream = [] { return QByteArray(4096, 'x') + "!"; };
    const McaReply reply = link.SendMcaCommand("GXT0");
    EXPECT_FALSE(reply);
    EXPECT_LE(reply.replyText.size(), 70 * 1024);
    EXPECT_TRUE(status.messages.empty());
}

// Failing to open, failing to write and a port that vanishes at 0.3 s while the reply is due at
// 1.0 s each end the command with one status message. That message is shown for 1 second and ends
// with the line's own error text. The port is closed before each case so that every case opens it
// afresh.
TEST_F(McaLinkTest, PortFailuresAreReportedOnTheStatusLine) {
    const struct {
        const char* what;
        bool openFails;
        bool writeFails;
        double vanishAt;
    } cases[] = {
        {"cannot open", true, false, 1e9},
        {"write fails", false, true, 1e9},
        {"port vanishes during the reply", false, false, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        status.messages.clear();
        link.ClosePort();
        line.openFails = c.openFails;
        line.writeFails = c.writeFails;
        line.vanishAt = clock.elapsedSeconds() + c.vanishAt;
        line.responder = [](FakeLine& l, const QByteArray&) { l.send(spectrum(1, 1024), 1.0); };
        EXPECT_FALSE(link.SendMcaCommand("GXT1"));
        ASSERT_EQ(status.messages.size(), 1u);
        EXPECT_TRUE(status.messages[0].startsWith(QStringLiteral("Chyba komunikace...")));
        EXPECT_TRUE(status.messages[0].endsWith(line.error)) << status.messages[0].toStdString();
        EXPECT_EQ(status.lastSeconds, 1);
        // Two seconds let any late reply from this case pass before the next one.
        clock.advance(2.0);
    }
    // The next command opens the port again and goes through.
    line.openFails = line.writeFails = false;
    answer(line, {{"GS", "!01GS;0000\r"}});
    const size_t opens = line.opens.size();
    EXPECT_TRUE(link.SendMcaCommand("GS"));
    // The next command after the failures opens the port again rather than reusing it.
    EXPECT_EQ(line.opens.size(), opens + 1);
}

// The poll's reply comes in two 500-byte pieces from 0.2 s on. CSP is issued at 0.1 s by a timer
// inside the poll's wait and must not be written before the poll has its reply. Keywords map to
// frames: GXT0 to GXT;0 and CSP to CSP;0.
TEST_F(McaLinkTest, SecondCommandIsHeldBackUntilTheRunningExchangeHasEnded) {
    // "Stop" of the service screen pressed while a poll waits for its spectrum.
    line.responder = [](FakeLine& l, const QByteArray& f) {
        if (f == "#01GXT;0\r")
            l.sendInPieces(spectrum(10, 1024), {500, 500}, 0.2);
        else if (f == "#01CSP;0\r")
            l.send("!01CSP;0\r", 0.05);
    };
    state.instrument.McaState = 1;
    McaReply stop;
    clock.at(0.1, [&] { stop = link.SendMcaCommand("CSP"); });
    const McaReply poll = link.SendMcaCommand("GXT0");

    EXPECT_TRUE(poll);
    EXPECT_TRUE(stop);
    ASSERT_EQ(line.written.size(), 2u);
    EXPECT_EQ(line.written[0], frame("#01GXT;0\r"));
    EXPECT_EQ(line.written[1], frame("#01CSP;0\r"));
    ASSERT_TRUE(poll.spectrum.has_value()); // the poll's reply was not lost
    EXPECT_EQ(poll.spectrum->RxSpectrum[1], 10);
    EXPECT_EQ(poll.spectrum->RxSpectrum[1023], 1032);
    EXPECT_EQ(state.instrument.McaState, 0); // the stop was parsed after the poll
    // Each caller gets its own exchange.
    EXPECT_EQ(poll.frame, QStringLiteral("#01GXT;0\r"));
    EXPECT_TRUE(poll.replyText.startsWith(QStringLiteral("Ok\r\n!01GXT;")));
    EXPECT_EQ(stop.frame, QStringLiteral("#01CSP;0\r"));
    EXPECT_EQ(stop.replyText, QStringLiteral("Ok\r\n!01CSP;0\r"));
}

// GS is never answered, so CSP, issued at 0.5 s, waits out the GS time-out before it is written
// and answered.
TEST_F(McaLinkTest, HeldBackCommandWaitsOutATimeOutToo) {
    answer(line, {{"CSP;0", "!01CSP;0\r"}});
    bool stopAnswered = false;
    clock.at(0.5, [&] { stopAnswered = link.SendMcaCommand("CSP").answered; });
    EXPECT_FALSE(link.SendMcaCommand("GS"));
    EXPECT_TRUE(stopAnswered);
    ASSERT_EQ(line.written.size(), 2u);
    EXPECT_EQ(line.written[1], frame("#01CSP;0\r"));
}

// The field after the command decides: "0" accepts, an E-code is an error that quotes the code,
// and "busy" and "NA" give notices. Each prompt is modeless with a single Ok button, and only the
// accepted start leaves McaState at 1.
TEST_F(McaLinkTest, RefusalsAndNoticesOfTheMca) {
    const struct {
        const char* keyword;
        const char* command;
        const char* reply;
        const char* title;
        const char* text; // "" = no prompt
        int16_t state;
    } cases[] = {
        {"CST", "CST;0;10", "!01CST;0\r", "", "", 1},
        {"CST", "CST;0;10", "!01CST;E07\r", "Chyba",
         "Nastala chyba při startu měření.\r\nKód chyby : E07", 0},
        {"CST", "CST;0;10", "!01CST;busy\r", "Pozor",
         "Měření již probíhá.\r\nMusíte nejdříve provézt STOP měření. ", 0},
        {"CSP", "CSP;0", "!01CSP;NA\r", "Pozor", "Měření již NEprobíhá.", 0},
        {"CSP", "CSP;0", "!01CSP;0\r", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        dialogs.seen.clear();
        answer(line, {{c.command, c.reply}});
        if (*c.text)
            dialogs.expect(FakeDialogs::Kind::Modeless, 1, QString::fromUtf8(c.text));
        EXPECT_TRUE(link.SendMcaCommand(c.keyword));
        EXPECT_EQ(state.instrument.McaState, c.state);
        ASSERT_EQ(dialogs.seen.size(), *c.text ? 1u : 0u);
        if (*c.text) {
            EXPECT_EQ(dialogs.seen[0].promptRequest.title, QString::fromUtf8(c.title));
            EXPECT_EQ(dialogs.seen[0].promptRequest.text, QString::fromUtf8(c.text));
            EXPECT_FALSE(dialogs.seen[0].promptRequest.button2Visible);
            EXPECT_EQ(dialogs.seen[0].promptRequest.button1, QStringLiteral("Ok"));
        }
    }
    EXPECT_TRUE(dialogs.allAnswered());
}

// The GSZ fields are kept as text (status 1, result 0, peak 512, gain change +2.5) and shown in an
// information prompt.
TEST_F(McaLinkTest, CalibrationStatusIsStoredAndShown) {
    answer(line, {{"GSZ", "!01GSZ;1;0;512;+2.5\r"}});
    dialogs.expect(FakeDialogs::Kind::Modeless, 1);
    const McaReply reply = link.SendMcaCommand("GSZ");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply.calibrationStatus.has_value());
    EXPECT_EQ(reply.calibrationStatus->status, QStringLiteral("1"));
    EXPECT_EQ(reply.calibrationStatus->result, QStringLiteral("0"));
    EXPECT_EQ(reply.calibrationStatus->peak, QStringLiteral("512"));
    EXPECT_EQ(reply.calibrationStatus->gainChange, QStringLiteral("+2.5"));
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].promptRequest.title, QStringLiteral("Informace"));
    EXPECT_EQ(dialogs.seen[0].promptRequest.text,
              QStringLiteral("Stav kalibrace\r\nStatus = 1\r\nFlaf = 0\r\nPik_S = 512\r\n"
                             "Změna zesílení = +2.5"));
}

// GN;HW values fill only the active MCA's slot: HV=1600 → 800, MI=10 → 0.1, ZES=1500 → 1.5. MCA 1
// keeps 0.
TEST_F(McaLinkTest, SettingsReplyGoesToTheActiveMca) {
    state.mca.ActiveMca = 2;
    answer(line, {{"GN;HW", "!01GN;HW;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023;\r"}});
    ASSERT_TRUE(link.SendMcaCommand("GN;HW"));
    EXPECT_FLOAT_EQ(state.mca.HighVoltage[2], 800.0f);
    EXPECT_FLOAT_EQ(state.mca.MinCurrent[2], 0.1f);
    EXPECT_FLOAT_EQ(state.mca.Gain[2], 1.5f);
    EXPECT_EQ(state.mca.LldThreshold[2], 20);
    EXPECT_EQ(state.mca.UldThreshold[2], 1023);
    EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], 0.0f);
}

// With a DemoInstrument every keyword is answered without touching the line. The address stays
// empty, so frames carry none, as "#SN;HV=0\r" shows. CST sets McaState 1 and CSP sets 2.
// RepeatedCounts(1000, 3) gives 333, which is 1000 divided by 3 in whole numbers.
TEST_F(McaLinkTest, DemonstrationBuildAnswersEveryCommandWithoutThePort) {
    McaLink demo{services, line.factory(), std::make_unique<DemoInstrument>(folder.path())};
    McaReply reply;
    for (const char* keyword : {"GA", "SA", "RES", "RINV1", "GS", "GT", "GXT0", "GXT1", "GN;HW",
                                "VN", "DEMO1", "DEMO0", "CSZ", "GSZ", "SN;HV=0"}) {
        reply = demo.SendMcaCommand(keyword);
        EXPECT_TRUE(reply) << keyword;
        EXPECT_FALSE(reply.calibrationStatus.has_value()) << keyword;
    }
    EXPECT_TRUE(demo.McaAddress().isEmpty());
    EXPECT_EQ(reply.frame, QStringLiteral("#SN;HV=0\r"));
    reply = demo.SendMcaCommand("CST");
    EXPECT_TRUE(reply);
    EXPECT_EQ(state.instrument.McaState, 1);
    EXPECT_EQ(reply.lastCommandText, QStringLiteral("START měření"));
    EXPECT_TRUE(demo.SendMcaCommand("CSP"));
    EXPECT_EQ(state.instrument.McaState, 2);
    // What differs in a measurement is asked of the instrument.
    EXPECT_TRUE(demo.SimulatedSpectra());
    EXPECT_EQ(demo.BackgroundDivisor(), 100.0);
    EXPECT_EQ(demo.RepeatedCounts(1000, 3), 333);
    EXPECT_FALSE(demo.HasSerialPorts());
    EXPECT_TRUE(line.opens.empty());
    EXPECT_TRUE(line.written.empty());
    EXPECT_TRUE(status.messages.empty());
}

namespace {
// Replies for the four connect steps. Tests remove one of them to make that step silent.
const std::map<QByteArray, QByteArray> wholeMca = {
    {"GA", "!GA01\r"},
    {"CRES;0", "!01CRES;0\r"},
    {"SN;RINV=1", "!01SN;0\r"},
    {"SN;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023", "!01SN;0\r"},
};
} // namespace

// Starting with no address, port 0 and other line settings, ConnectMca takes the port from the
// active MCA (2) together with 115200,n,8,1 and stores both. It probes with the unaddressed
// "#GA\r" and ends up with address "01" from "!GA01". It then sends reset, inversion and the
// settings of MCA 2.
TEST_F(McaLinkTest, ConnectSendsAddressResetInversionAndSettingsInOrder) {
    link.SetMcaAddress(QString());
    state.mca.ActiveMca = 2;
    state.mca.CommPortNumber = 0;
    state.mca.CommSettings = QStringLiteral("9600,e,7,2");
    state.mca.HighVoltage[2] = 800;
    state.mca.MinCurrent[2] = 0.1f;
    state.mca.Gain[2] = 1.5f;
    state.mca.LldThreshold[2] = 20;
    state.mca.UldThreshold[2] = 1023;
    answer(line, wholeMca);

    link.ConnectMca();

    ASSERT_EQ(line.opens.size(), 1u);
    EXPECT_EQ(line.opens[0], std::make_pair(2, QStringLiteral("115200,n,8,1")));
    EXPECT_EQ(state.mca.CommPortNumber, 2);
    EXPECT_EQ(state.mca.CommSettings, QStringLiteral("115200,n,8,1"));
    const std::vector<QByteArray> expected = {"#GA\r", "#01CRES;0\r", "#01SN;RINV=1\r",
                                              "#01SN;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023\r"};
    EXPECT_EQ(line.written, expected);
    EXPECT_EQ(link.McaAddress(), QStringLiteral("01"));
    EXPECT_EQ(state.instrument.McaConnected, -1);
    EXPECT_TRUE(status.messages.empty());
}

// A silent GA stops after one frame and leaves McaConnected at 0, and a silent reset stops after
// two frames. A silent inversion or settings step is reported, but all four frames still go out.
// McaConnected is -1 whenever GA was answered, and each message stays for 2 seconds.
TEST_F(McaLinkTest, ConnectReportsTheFirstUnansweredStep) {
    state.mca.HighVoltage[1] = 800;
    state.mca.MinCurrent[1] = 0.1f;
    state.mca.Gain[1] = 1.5f;
    state.mca.LldThreshold[1] = 20;
    state.mca.UldThreshold[1] = 1023;
    const struct {
        const char* silent; // the command the MCA does not answer
        std::vector<const char*> messages;
        size_t framesWritten;
        int16_t connected;
    } cases[] = {
        {"GA", {"POZOR, chyba při komunikaci s MCA ! (GA)"}, 1, 0},
        {"CRES;0", {"POZOR, chyba při komunikaci s MCA ! (RES)"}, 2, -1},
        {"SN;RINV=1", {"POZOR, chyba při komunikaci s MCA ! (RINV)"}, 4, -1},
        {"SN;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023",
         {"POZOR, chyba při komunikaci s MCA ! (HV)"},
         4,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.silent);
        state.instrument.McaConnected = 0;
        status.messages.clear();
        line.written.clear();
        auto replies = wholeMca;
        replies.erase(c.silent);
        answer(line, replies);
        link.ConnectMca();
        std::vector<QString> expected;
        for (const char* m : c.messages)
            expected.push_back(QString::fromUtf8(m));
        EXPECT_EQ(status.messages, expected);
        EXPECT_EQ(status.lastSeconds, 2);
        EXPECT_EQ(line.written.size(), c.framesWritten);
        EXPECT_EQ(state.instrument.McaConnected, c.connected);
    }
}

// The failed open is reported first and the unanswered GA second. Nothing is written, and
// McaConnected keeps its earlier -1.
TEST_F(McaLinkTest, ConnectWithAnAbsentPortReportsThePortThenTheAddress) {
    state.instrument.McaConnected = -1; // from an earlier connection; stays
    line.openFails = true;
    link.ConnectMca();
    ASSERT_EQ(status.messages.size(), 2u);
    EXPECT_EQ(status.messages[0], QStringLiteral("Chyba komunikace...Port nenalezen"));
    EXPECT_EQ(status.messages[1], QStringLiteral("POZOR, chyba při komunikaci s MCA ! (GA)"));
    EXPECT_EQ(state.instrument.McaConnected, -1);
    EXPECT_TRUE(line.written.empty());
}

// With CurrentUserIndex left as the fixture sets it, SwitchMca shows NoRights and changes neither
// the active MCA, the caption nor the port.
TEST_F(McaLinkTest, SwitchNeedsALoggedInUser) {
    QStringList captions;
    dialogs.expect(FakeDialogs::Kind::NoRights);
    link.SwitchMca([&](const QString& c) { captions << c; });
    EXPECT_EQ(state.mca.ActiveMca, 1);
    EXPECT_TRUE(captions.isEmpty());
    EXPECT_TRUE(line.opens.empty());
    EXPECT_TRUE(dialogs.allAnswered());
}

// SwitchMca leaves McaState at 0, shows a modeless warning and waits for that warning's own
// answer. An Ok given to another prompt at 3 s does not end the wait; the warning's answer at 5 s
// does, and only then is port 2 opened.
TEST_F(McaLinkTest, SwitchWarnsThenConnectsTheOtherMca) {
    state.shell.CurrentUserIndex = 1;
    state.instrument.McaState = 1;
    answer(line, wholeMca);
    QStringList captions;
    bool connectedBeforeAnswer = false;
    // The worker reads the warning for a while before pressing "Ok".
    dialogs.expect(FakeDialogs::Kind::Modeless, 0, QStringLiteral("MCA- 2"));
    // Another dialog's "Ok" does not end the wait; the warning's own does.
    clock.at(3.0, [&] {
        dialogs.expectPrompt(1, QStringLiteral("Jiná otázka"));
        EXPECT_EQ(dialogs.Prompt(PromptRequest::Notice(QStringLiteral("Pozor"),
                                                       QStringLiteral("Jiná otázka"))),
                  1);
    });
    clock.at(5.0, [&] {
        connectedBeforeAnswer = !line.opens.empty();
        dialogs.answerModeless(1);
    });

    link.SwitchMca([&](const QString& c) { captions << c; });

    EXPECT_EQ(state.mca.ActiveMca, 2);
    EXPECT_EQ(captions, QStringList{QStringLiteral("MCA-2")});
    ASSERT_EQ(dialogs.seen.size(), 2u); // the warning, then the other question
    const PromptRequest& warning = dialogs.seen[0].promptRequest;
    EXPECT_EQ(warning.title, QStringLiteral("Upozornění"));
    EXPECT_EQ(warning.text,
              QStringLiteral("\r\nJe navolena trasa MCA- 2\r\n zkontrolujte připojený detektor !"));
    EXPECT_EQ(warning.background, QColor(255, 192, 192));
    EXPECT_FALSE(warning.button2Visible);
    EXPECT_EQ(state.instrument.McaState, 0);
    EXPECT_FALSE(connectedBeforeAnswer);
    ASSERT_EQ(line.opens.size(), 1u);
    EXPECT_EQ(line.opens[0].first, 2);

    // Switching again goes back to MCA 1 on port 1.
    dialogs.expect(FakeDialogs::Kind::Modeless, 1, QStringLiteral("MCA- 1"));
    link.SwitchMca([&](const QString& c) { captions << c; });
    EXPECT_EQ(captions.back(), QStringLiteral("MCA-1"));
    EXPECT_EQ(line.opens.back().first, 1);
}

// The demonstration link still tries the port once, but the failed open is not reported, nothing
// is written and McaConnected becomes -1.
TEST_F(McaLinkTest, DemonstrationBuildConnectsWithoutAnAnsweringPort) {
    McaLink demo{services, line.factory(), std::make_unique<DemoInstrument>(folder.path())};
    line.openFails = true; // no serial port on the demonstration machine
    demo.ConnectMca();
    ASSERT_EQ(line.opens.size(), 1u);
    EXPECT_TRUE(line.written.empty());
    EXPECT_EQ(state.instrument.McaConnected, -1);
    EXPECT_TRUE(status.messages.empty());
}
