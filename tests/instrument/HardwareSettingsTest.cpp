// Form_info's commands in virtual time against an MCA that answers from a script.

#include "instrument/HardwareSettings.h"
#include "FakeHardwareView.h"
#include "FakeSerialPort.h"
#include "TestServices.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "instrument/McaConfig.h"
#include "instrument/McaLink.h"

#include "QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Runs HardwareSettings over a real McaLink whose FakeLine is answered by the scripted responder,
// with both MCA slots starting from the same in-range values so each test changes only what it
// checks.
class HardwareSettingsTest : public ServicesTest {
protected:
    // The starting values put the sliders at known positions: minimum current 0.1 is position 1
    // and gain 1.5 is position 15. ULD is 900 here, so the HwSet tests can see it replaced by
    // 1023.
    HardwareSettingsTest() {
        link.SetMcaAddress(QStringLiteral("01"));
        state.mca.ActiveMca = 1;
        for (size_t n : {1u, 2u}) {
            state.mca.HighVoltage[n] = 800;
            state.mca.Gain[n] = 1.5f;
            state.mca.MinCurrent[n] = 0.1f;
            state.mca.LldThreshold[n] = 20;
            state.mca.UldThreshold[n] = 900;
        }
        // The responder reduces each frame to its bare command: "#GA\r" becomes "GA" and
        // "#01SN;R50R=1\r" becomes "SN;R50R=1". It records that in sent and answers after 0.02 s
        // of virtual time: "!GA01" for GA, settingsReply for GN;HW, and "!01<first field>;0" for
        // the rest, so "SN;R50R=1" gets "!01SN;0". It stays silent for a command in silent, and
        // for any command while the last opened port is in silentPorts.
        line.responder = [this](FakeLine& l, const QByteArray& f) {
            QString text = QString::fromLatin1(f).chopped(1);
            text = text.startsWith(QLatin1String("#GA")) ? QStringLiteral("GA") : text.mid(3);
            sent.push_back(text);
            // Before any open the port is taken as 0, so silentPorts only takes effect once the
            // link has opened a port.
            if (silent.count(text) || silentPorts.count(l.opens.empty() ? 0 : l.opens.back().first))
                return;
            QString reply;
            if (text == u"GA")
                reply = QStringLiteral("!GA01");
            else if (text == u"GN;HW")
                reply = QStringLiteral("!01") + settingsReply;
            else
                reply = QStringLiteral("!01") + text.section(u';', 0, 0) + QStringLiteral(";0");
            l.send((reply + u'\r').toLatin1(), 0.02);
        };
    }

    // Parses MCA.CFG as HardwareSettings wrote it into the test folder. An unreadable file fails
    // the calling test through EXPECT_TRUE, yet the settings that ParseLines filled in are still
    // returned.
    McaSettings StoredConfig() {
        McaSettings stored;
        const auto read = TextFile::ReadLines(folder.path() + QStringLiteral("/MCA.CFG"));
        EXPECT_TRUE(read.ok);
        McaConfig::ParseLines(read.lines, stored);
        return stored;
    }

    // Members are built in declaration order, and each one here needs the one before it: the link
    // takes the line's factory, and the settings take the link and the view.
    FakeLine line{clock};
    McaLink link{services, line.factory()};
    FakeHardwareView view;
    HardwareSettings settings{services, link, view};

    // Bare commands in the order they reached the MCA, as the responder reduced them.
    std::vector<QString> sent;
    // A command listed here gets no reply, which the link sees as a time-out.
    std::set<QString> silent;
    // Ports whose MCA answers nothing at all, checked against the port opened last.
    std::set<int> silentPorts;
    // The payload after "!01" for GN;HW, in device units: HV=1600 reads back as 800 V, MI=10 as
    // 0.1 and ZES=1500 as gain 1.5. It is the same scale by which HwSet later sends 950 V as
    // HV=1900.
    QString settingsReply = QStringLiteral("GN;HW;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023;");
};

const QString CrLf = QStringLiteral("\r\n");

} // namespace

// Port 1 is already open but the active MCA is 2. Open must therefore close port 1, reopen on port
// 2 with 115200,n,8,1 and spend at least 0.5 s of virtual time. Only the GA probe and the R50
// setting of MCA 2 are sent.
TEST_F(HardwareSettingsTest, OpeningSelectsTheActiveMcaOnItsPortAndLoadsTheSliders) {
    state.mca.ActiveMca = 2;
    state.mca.InputR50[2] = 1;
    state.mca.HighVoltage[2] = 812.4f;
    ASSERT_TRUE(link.OpenPort(1, McaLink::LineSettings));

    const double start = clock.elapsedSeconds();
    settings.Open();

    EXPECT_EQ(line.closes, 1);
    ASSERT_EQ(line.opens.size(), 2u);
    EXPECT_EQ(line.opens.back(), std::make_pair(2, QStringLiteral("115200,n,8,1")));
    EXPECT_GE(clock.elapsedSeconds() - start, 0.5);
    EXPECT_EQ(state.mca.CommPortNumber, 2);
    // No reset, no inversion, no settings: only the address and the changed input impedance.
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("GA"), QStringLiteral("SN;R50R=1")}));
    EXPECT_EQ(view.choice, 2);
    EXPECT_EQ(view.mcaCaption, QStringLiteral("MCA-2"));
    EXPECT_EQ(view.inputOption, 1);
    EXPECT_EQ(state.mca.InputR50[2], 1);
    // Positions hold minimum current and gain in tenths (0.1 → 1, 1.5 → 15), LLD as it is and HV
    // rounded to whole volts (812.4 → 812). The labels use a decimal comma.
    EXPECT_EQ(view.positions, (std::map<int, int>{{1, 1}, {2, 15}, {3, 20}, {4, 812}}));
    EXPECT_EQ(view.labels, (std::map<int, QString>{{1, QStringLiteral("0,1")},
                                                   {2, QStringLiteral("1,5")},
                                                   {3, QStringLiteral("20")},
                                                   {4, QStringLiteral("812")}}));
    EXPECT_TRUE(status.messages.empty());
}

// ChooseMca(2) moves the link to port 2, where nothing answers, so only GA goes out. The view then
// shows no choice, while ActiveMca and the caption stay with MCA 1.
TEST_F(HardwareSettingsTest, ChoosingASilentMcaLeavesBothUnselectedAndTheActiveOne) {
    settings.Open();
    silentPorts = {2};
    sent.clear();

    settings.ChooseMca(2);

    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("GA")});
    EXPECT_EQ(view.choice, 0);
    EXPECT_EQ(state.mca.ActiveMca, 1);
    EXPECT_EQ(state.mca.CommPortNumber, 2); // the port stays switched
    EXPECT_EQ(view.mcaCaption, QStringLiteral("MCA-1"));
}

// Ranges seen in these cases: minimum current positions 1…5000 (0.1…500), gain 5…1000 (0.5…100),
// LLD up to 1023 and HV up to 1500. A value under the start is raised in the state as well (0.05 →
// 0.1, 0.3 → 0.5). A value over the end only pins its slider, so gain 120 sits at 1000 and is
// still stored and labelled as 120.
TEST_F(HardwareSettingsTest, SlidersClampLowValuesAndKeepValuesAboveTheirEnd) {
    const struct {
        const char* what;
        float minCurrent, gain;
        int16_t lld;
        float highVoltage;
        std::map<int, int> positions;
        std::map<int, QString> labels;
        float storedMinCurrent, storedGain;
    } cases[] = {
        {"below the start",
         0.05f,
         0.3f,
         0,
         0,
         {{1, 1}, {2, 5}, {3, 0}, {4, 0}},
         {{1, QStringLiteral("0,1")},
          {2, QStringLiteral("0,5")},
          {3, QStringLiteral("0")},
          {4, QStringLiteral("0")}},
         0.1f,
         0.5f},
        {"above the end",
         600.0f,
         120.0f,
         1100,
         1600.0f,
         {{1, 5000}, {2, 1000}, {3, 1023}, {4, 1500}},
         {{1, QStringLiteral("600,0")},
          {2, QStringLiteral("120,0")},
          {3, QStringLiteral("1100")},
          {4, QStringLiteral("1600")}},
         600.0f,
         120.0f},
        {"between the steps",
         0.25f,
         0.756f,
         7,
         799.6f,
         {{1, 2}, {2, 8}, {3, 7}, {4, 800}},
         {{1, QStringLiteral("0,3")},
          {2, QStringLiteral("0,8")},
          {3, QStringLiteral("7")},
          {4, QStringLiteral("800")}},
         0.25f,
         0.756f},
    };
    // Each case reloads the same fixture through Open. In the last case the labels round to one
    // decimal (0.25 → "0,3", 0.756 → "0,8") while the positions come out as 2 and 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.mca.MinCurrent[1] = c.minCurrent;
        state.mca.Gain[1] = c.gain;
        state.mca.LldThreshold[1] = c.lld;
        state.mca.HighVoltage[1] = c.highVoltage;

        settings.Open();

        EXPECT_EQ(view.positions, c.positions);
        EXPECT_EQ(view.labels, c.labels);
        EXPECT_FLOAT_EQ(state.mca.MinCurrent[1], c.storedMinCurrent);
        EXPECT_FLOAT_EQ(state.mca.Gain[1], c.storedGain);
        EXPECT_EQ(state.mca.LldThreshold[1], c.lld);
        EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], c.highVoltage);
    }
}

// Each move converts its position back at once: gain 23 → 2.3, minimum current 5000 → 500.0 and HV
// 1490 → 1490. Nothing reaches the line until HwSet is pressed.
TEST_F(HardwareSettingsTest, MovingASliderSetsItsSettingAtOnceAndSendsNothing) {
    state.mca.HighVoltage[1] = 1600;
    settings.Open();
    sent.clear();

    settings.SliderMoved(HardwareSettings::HighVoltageSlider, 1490);
    settings.SliderMoved(HardwareSettings::GainSlider, 23);
    settings.SliderMoved(HardwareSettings::MinCurrentSlider, 5000);
    settings.SliderMoved(HardwareSettings::LldSlider, 1023);

    EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], 1490.0f);
    EXPECT_FLOAT_EQ(state.mca.Gain[1], 2.3f);
    EXPECT_FLOAT_EQ(state.mca.MinCurrent[1], 500.0f);
    EXPECT_EQ(state.mca.LldThreshold[1], 1023);
    EXPECT_EQ(view.labels, (std::map<int, QString>{{1, QStringLiteral("500,0")},
                                                   {2, QStringLiteral("2,3")},
                                                   {3, QStringLiteral("1023")},
                                                   {4, QStringLiteral("1490")}}));
    EXPECT_TRUE(sent.empty());
}

// HwSet sends address, reset, inversion and the combined settings with ULD forced to 1023, then
// writes MCA.CFG. HV 950 goes out as HV=1900 and gain 0.756 as ZES=756, that is twice the volts
// and a thousand times the gain.
TEST_F(HardwareSettingsTest, HwNastavSendsTheConnectionFramesWithUld1023AndWritesTheFile) {
    state.mca.Gain[1] = 0.756f; // after a calibration: sent as it is, not as the slider's step
    settings.Open();
    settings.SliderMoved(HardwareSettings::HighVoltageSlider, 950);
    sent.clear();
    std::vector<QStringList> audited;
    // The hook must be in place before the click. It gets one record per HwSet, with action,
    // object and details that quote the values sent.
    settings.setAudit([&](const QString& action, const QString& object, const QString& details) {
        audited.push_back({action, object, details});
    });

    settings.ButtonClicked(HardwareSettings::HwSet);

    // What was sent goes into the audit trail.
    ASSERT_EQ(audited.size(), 1u);
    EXPECT_EQ(audited[0][0], QStringLiteral("hw_nastaveni"));
    EXPECT_EQ(audited[0][1], QStringLiteral("MCA 1"));
    EXPECT_TRUE(audited[0][2].contains(QStringLiteral("\"HV\":950")));
    EXPECT_TRUE(audited[0][2].contains(QStringLiteral("\"potvrzeno\":true")));
    EXPECT_EQ(sent, (std::vector<QString>{
                        QStringLiteral("GA"), QStringLiteral("CRES;0"), QStringLiteral("SN;RINV=1"),
                        QStringLiteral("SN;HV=1900;MI=10;ZES=756;LLD=20;ULD=1023")}));
    EXPECT_EQ(line.written.back(), QByteArray("#01SN;HV=1900;MI=10;ZES=756;LLD=20;ULD=1023\r"));
    // The fixture's ULD of 900 is replaced in the state and in the file, not only in the frame.
    EXPECT_EQ(state.mca.UldThreshold[1], 1023);
    EXPECT_EQ(view.highVoltageField, QStringLiteral("950"));
    EXPECT_TRUE(view.connectedShown);
    EXPECT_EQ(state.instrument.McaConnected, -1);
    const McaSettings stored = StoredConfig();
    EXPECT_FLOAT_EQ(stored.HighVoltage[1], 950.0f);
    EXPECT_EQ(stored.UldThreshold[1], 1023);
    EXPECT_FLOAT_EQ(stored.Gain[1], 0.756f);
    // The log line of the last exchange; the button was disabled while it ran.
    EXPECT_TRUE(settings.LogText().endsWith(
        CrLf + QStringLiteral("#01SN;HV=1900;MI=10;ZES=756;LLD=20;ULD=1023\r") + CrLf +
        QStringLiteral("Ok\r\n!01SN;0\r")));
    EXPECT_EQ(view.buttonChanges, (std::vector<std::pair<int, bool>>{{5, false}, {5, true}}));
    EXPECT_TRUE(status.messages.empty());
}

// Each case deletes MCA.CFG first, so the ULD check proves the file was written again even when
// the MCA stayed silent. A silent GA ends the sequence without a status message and a silent reset
// ends it with one. A silent inversion or settings step each adds a message, but the sequence
// still runs to the end.
TEST_F(HardwareSettingsTest, HwNastavReportsUnansweredCommandsAndWritesTheFileAnyway) {
    const struct {
        const char* what;
        std::set<QString> silent;
        std::vector<QString> sent;
        std::vector<QString> messages;
    } cases[] = {
        {"GA", {QStringLiteral("GA")}, {QStringLiteral("GA")}, {}},
        {"RES",
         {QStringLiteral("CRES;0")},
         {QStringLiteral("GA"), QStringLiteral("CRES;0")},
         {QStringLiteral("POZOR, chyba při komunikaci s MCA ! (RES)")}},
        {"RINV and settings",
         {QStringLiteral("SN;RINV=1"), QStringLiteral("SN;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023")},
         {QStringLiteral("GA"), QStringLiteral("CRES;0"), QStringLiteral("SN;RINV=1"),
          QStringLiteral("SN;HV=1600;MI=10;ZES=1500;LLD=20;ULD=1023")},
         {QStringLiteral("POZOR, chyba při komunikaci s MCA ! (RINV)"),
          QStringLiteral("POZOR, chyba při komunikaci s MCA ! (HV)")}},
    };
    settings.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder.path() + QStringLiteral("/MCA.CFG"));
        silent = c.silent;
        sent.clear();
        status.messages.clear();
        settings.ButtonClicked(HardwareSettings::HwSet);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(status.messages, c.messages);
        EXPECT_EQ(StoredConfig().UldThreshold[1], 1023);
        EXPECT_FALSE(view.closed);
    }
}

// A value above its slider's end is listed with its lowered value in a prompt before anything is
// sent. Answer 2 sends nothing, writes no file and keeps 1600 V. Answer 1 sends the lowered values
// (1500 V → HV=3000, gain 100 → ZES=100000), then stores and shows 1500.
TEST_F(HardwareSettingsTest, HwNastavLowersAValueAboveItsSliderOnlyAfterTheWorkerAgrees) {
    state.mca.HighVoltage[1] = 1600;
    state.mca.Gain[1] = 120;
    settings.Open();
    sent.clear();

    dialogs.expectPrompt(2, QStringLiteral("VN : 1600 → 1500 [V]"));
    settings.ButtonClicked(HardwareSettings::HwSet);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/MCA.CFG")));
    EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], 1600.0f);
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].promptRequest.title, QStringLiteral("HW nastav"));
    EXPECT_EQ(dialogs.seen[0].text,
              QStringLiteral("Hodnota mimo rozsah bude snížena :\r\nZesílení : 120,0 → 100,0\r\n"
                             "VN : 1600 → 1500 [V]\r\nNastavit MCA ?"));

    dialogs.expectPrompt(1);
    settings.ButtonClicked(HardwareSettings::HwSet);
    EXPECT_EQ(sent.back(), QStringLiteral("SN;HV=3000;MI=10;ZES=100000;LLD=20;ULD=1023"));
    EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], 1500.0f);
    EXPECT_EQ(view.labels[4], QStringLiteral("1500"));
    EXPECT_FLOAT_EQ(StoredConfig().HighVoltage[1], 1500.0f);
}

// ClearText empties the log. HwInfo then writes a readable block for the active MCA followed by
// its GN;HW exchange: HV=1700, MI=26 and ZES=300 appear as 850, 0,3 and 0,300.
TEST_F(HardwareSettingsTest, HwInfoAfterSmazatTextLeavesTheSettingsBlockAndTheCommandLine) {
    settings.Open();
    settings.AppendLog(QStringLiteral("\r\nČtení adresy MCA\r\n#GA\r\nOk\r\n!GA01\r\r\n"));
    settingsReply = QStringLiteral("GN;HW;HV=1700;MI=26;ZES=300;LLD=30;ULD=1000;");

    settings.ButtonClicked(HardwareSettings::ClearText);
    EXPECT_TRUE(settings.LogText().isEmpty());
    settings.ButtonClicked(HardwareSettings::HwInfo);

    EXPECT_EQ(settings.LogText(),
              QStringLiteral(
                  "\r\nNastaveni MCA(1)\r\nLLD = 30\r\nULD = 1000\r\nMI = 0,3\r\n"
                  "ZES = 0,300\r\nHV = 850\r\n"
                  "\r\n#01GN;HW\r\r\nOk\r\n!01GN;HW;HV=1700;MI=26;ZES=300;LLD=30;ULD=1000;\r"));
    EXPECT_EQ(view.log, settings.LogText());
    // The reported gain of 0.3 is shown and stored as 0.5; the input option is not reloaded.
    EXPECT_FLOAT_EQ(state.mca.Gain[1], 0.5f);
    EXPECT_EQ(view.labels[2], QStringLiteral("0,5"));
    // HV=1700 halves to 850 for the HV slider, and MI=26 keeps both decimals in the state although
    // the log shows one.
    EXPECT_EQ(view.positions[4], 850);
    EXPECT_FLOAT_EQ(state.mca.MinCurrent[1], 0.26f);
}

// In each round the first click is answered and must only add its exchange to the log. The same
// command is then made silent, and the second click must close the window with that command's
// status message.
TEST_F(HardwareSettingsTest, UnansweredDemoOrSettingsReadClosesTheWindow) {
    const struct {
        int button;
        QString command;
        QString message;
    } cases[] = {
        {HardwareSettings::DemoOn, QStringLiteral("SN;DEMO=1"),
         QStringLiteral("Chyba komunikace ! (DEMO1)")},
        {HardwareSettings::DemoOff, QStringLiteral("SN;DEMO=0"),
         QStringLiteral("Chyba komunikace ! (DEMO0)")},
        {HardwareSettings::HwInfo, QStringLiteral("GN;HW"),
         QStringLiteral("Chyba komunikace ! (GN;HV)")},
    };
    settings.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        silent.clear();
        // The previous round closed the window, so the flag and the messages are reset before each
        // round.
        view.closed = false;
        status.messages.clear();

        // Answered: the log line, the window stays.
        const QString before = settings.LogText();
        settings.ButtonClicked(c.button);
        EXPECT_EQ(line.written.back(),
                  (u'#' + QStringLiteral("01") + c.command + u'\r').toLatin1());
        EXPECT_TRUE(settings.LogText().endsWith(
            QStringLiteral("\r\n#01") + c.command + QStringLiteral("\r\r\nOk\r\n!01") +
            c.command.section(u';', 0, 0) +
            (c.button == HardwareSettings::HwInfo ? QStringLiteral(";HW;HV=1600;MI=10;ZES=1500;"
                                                                   "LLD=20;ULD=1023;\r")
                                                  : QStringLiteral(";0\r"))))
            << settings.LogText().toStdString();
        EXPECT_FALSE(view.closed);

        silent = {c.command};
        settings.ButtonClicked(c.button);
        EXPECT_TRUE(view.closed);
        EXPECT_EQ(status.messages, std::vector<QString>{c.message});
    }
}

// Only an answered R50R changes InputR50. A silent R50R=0 keeps 1 in the state and reports the
// command, while the view keeps the option that was clicked.
TEST_F(HardwareSettingsTest, InputImpedanceSendsR50AndKeepsTheAnswer) {
    settings.Open();
    sent.clear();

    settings.InputOptionClicked(1);
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("SN;R50R=1")});
    EXPECT_EQ(state.mca.InputR50[1], 1);

    silent = {QStringLiteral("SN;R50R=0")};
    settings.InputOptionClicked(0);
    EXPECT_EQ(state.mca.InputR50[1], 1);
    EXPECT_EQ(status.messages,
              std::vector<QString>{QStringLiteral("Pozor, chyba komunikace ! (SN;R50R=0)")});
    EXPECT_EQ(view.inputOption, 0);
}
