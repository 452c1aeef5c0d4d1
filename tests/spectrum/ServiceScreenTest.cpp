/*
 * Drives ServiceScreen through the fixture's fake view, scripted dialogs and model MCA, and checks
 * what reaches each of them. Keys go through ServiceFieldKeyPress one at a time, so each test
 * builds field text the way typing does. Enter, Escape or a second double-click then decides
 * whether values reach AppState, the MCA.CFG file in the fixture folder and, for field 1 only, the
 * MCA. Tests call Open or FillFields first, because the view's fields start empty until the screen
 * fills them from state.mca.
 */
#include "SpectrumFixture.h"

#include "core/TextFile.h"
#include "instrument/McaConfig.h"
#include "spectrum/SpectrumExport.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Presses each key on the one field in order, so Backspace, Enter and Escape take effect in the
// same sequence as the printable keys around them.
void Type(ServiceScreen& screen, int field, const std::vector<int>& keys) {
    for (int key : keys)
        screen.ServiceFieldKeyPress(field, key);
}

// Reads back what the screen saved by parsing MCA.CFG in the given folder into fresh settings; a
// failed read is reported by the EXPECT but does not stop the test.
McaSettings StoredConfig(const QString& folder) {
    McaSettings stored;
    const auto read = TextFile::ReadLines(folder + QStringLiteral("/MCA.CFG"));
    EXPECT_TRUE(read.ok);
    McaConfig::ParseLines(read.lines, stored);
    return stored;
}

// Short names for the screen's special key codes, so the key lists read like typing.
constexpr int Back = ServiceScreen::KeyBackspace;
constexpr int Enter = ServiceScreen::KeyEnter;
constexpr int Esc = ServiceScreen::KeyEscape;

} // namespace

using ServiceScreenTest = ServiceFixture;
using DemoServiceScreenTest = DemoServiceFixture;

TEST_F(ServiceScreenTest, OpeningFillsTheFieldsAndSetsTheButtons) {
    // McaConnected -1 enables Start and the other commands, with Stop following McaState; 0
    // disables all of them.
    const struct {
        int16_t connected;
        int16_t mcaState;
        bool start, stop, others;
    } cases[] = {
        {-1, 0, true, false, true},
        {-1, 1, true, true, true}, // a start left unanswered: both Start and Stop
        {0, 0, false, false, false},
    };
    for (const auto& c : cases) {
        state.instrument.McaConnected = c.connected;
        state.instrument.McaState = c.mcaState;
        // Zeroed so the check below shows that Open sets it to 50.
        state.mca.Fwhm = 0;
        state.mca.HighVoltage[1] = 812.5f;
        // Cleared beforehand so the later check proves Open leaves this command alone rather than
        // enabling it with the rest.
        view.enabled[Command::RepeatedMeasurement] = false;
        screen.Open();
        EXPECT_TRUE(view.panelShown);
        EXPECT_EQ(view.enabled[Command::ControlStart], c.start) << c.connected << c.mcaState;
        EXPECT_EQ(view.enabled[Command::ControlStop], c.stop) << c.connected << c.mcaState;
        for (Command command : {Command::Calibration, Command::SpectrumExport, Command::InfoHw})
            EXPECT_EQ(view.enabled[command], c.others) << Commands::Index(command);
        EXPECT_FALSE(
            view.enabled[Command::RepeatedMeasurement]); // "Opak.měř." is not the panel's to switch
        EXPECT_EQ(state.mca.Fwhm, 50);
        // Field 0 stays empty; field 1 shows HighVoltage[1] with a comma decimal, then PeakRight,
        // PeakCentre, PeakLeft and CountTime as the fixture set them.
        const std::array<QString, 6> fields{QString(),
                                            QStringLiteral("812,5"),
                                            QStringLiteral("540"),
                                            QStringLiteral("512"),
                                            QStringLiteral("480"),
                                            QStringLiteral("10")};
        EXPECT_EQ(view.fields, fields);
    }
}

// Field 1 holds 750 from the fixture, so three Backspaces clear it before 800 is typed. The MCA
// gets twice the entered volts, 800 giving HV=1600, and the value is also saved to MCA.CFG, with a
// warning message confirming it.
TEST_F(ServiceScreenTest, HighVoltageTypedAndEnteredIsStoredAndSent) {
    screen.Open();
    screen.FieldFocused(1);
    dialogs.expectMessage(QStringLiteral("POZOR, VN nastaveno U = 800 [V]"));
    Type(screen, 1, {Back, Back, Back, '8', '0', '0', Enter});

    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(dialogs.seen.back().icon, MessageIcon::Warning);
    EXPECT_FLOAT_EQ(state.mca.HighVoltage[1], 800.0f);
    EXPECT_EQ(mca.texts().back(), QStringLiteral("SN;HV=1600"));
    EXPECT_FLOAT_EQ(StoredConfig(folder.path()).HighVoltage[1], 800.0f);
    // Focus stays on the high-voltage field after Enter.
    EXPECT_EQ(view.focused, 1);
}

TEST_F(ServiceScreenTest, HighVoltageUnansweredIsStillStored) {
    // With the MCA silent from time zero the setting goes unconfirmed: an error message shows, yet
    // the typed 900 is still written to MCA.CFG.
    mca.silentFrom = 0;
    screen.Open();
    screen.FieldFocused(1);
    dialogs.expectMessage(QStringLiteral("POZOR, VN nenastaveno !"));
    Type(screen, 1, {Back, Back, Back, '9', '0', '0', Enter});
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(dialogs.seen.back().icon, MessageIcon::Error);
    EXPECT_FLOAT_EQ(StoredConfig(folder.path()).HighVoltage[1], 900.0f);
}

TEST_F(ServiceScreenTest, KeysBuildTheFieldText) {
    const struct {
        int field;
        std::vector<int> keys;
        const char* text;
    } cases[] = {
        {5, {'3', '0'}, "1030"},
        {5, {Back, Back, Back}, ""},         // Backspace on an empty field is harmless
        {2, {'A', '-', ' ', 9, 200}, "540"}, // other keys and Tab are dropped
        {1, {Back, Back, Back, '1', '.', '5'}, "1.5"},
    };
    for (const auto& c : cases) {
        // FillFields resets every field from state before each case, so no case sees another's
        // typing; field 5 starts as 10, so typing 3 and 0 gives 1030.
        screen.FillFields();
        Type(screen, c.field, c.keys);
        EXPECT_EQ(view.fields[size_t(c.field)], QString::fromUtf8(c.text)) << c.field;
    }
    // Typing alone commits nothing: no MCA traffic and no config file until a field is accepted.
    EXPECT_TRUE(mca.received.empty());
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/MCA.CFG")));
}

TEST_F(ServiceScreenTest, DigitKeysAppendTheOnScreenKeyCaption) {
    // The appended text comes from the caption callback, not from the key code: key 5 gets a
    // letter caption, so 512 followed by 5 and 1 becomes 512ř1.
    screen.setKeyCaption(
        [](int key) { return key == '5' ? QStringLiteral("ř") : QString(QChar(key)); });
    screen.FillFields();
    Type(screen, 3, {'5', '1'});
    EXPECT_EQ(view.fields[3], QStringLiteral("512ř1"));
}

TEST_F(ServiceScreenTest, EscapeRestoresTheStoredValuesAndWritesNothing) {
    screen.Open();
    // Double-click enters editing: the field is highlighted and ServiceEditing goes to -1 until
    // Escape sets it back to 0.
    screen.FieldDoubleClicked(3);
    EXPECT_TRUE(view.editing);
    EXPECT_EQ(view.yellowField, 3);
    EXPECT_EQ(state.service.ServiceEditing, -1);
    Type(screen, 3, {Back, '9'});
    // Field 5 is changed too, showing that Escape pressed in field 3 restores every field, not
    // only the one it was pressed in.
    Type(screen, 5, {'7'});
    Type(screen, 3, {Esc});
    EXPECT_FALSE(view.editing);
    EXPECT_EQ(state.service.ServiceEditing, 0);
    EXPECT_EQ(view.fields[3], QStringLiteral("512"));
    EXPECT_EQ(view.fields[5], QStringLiteral("10"));
    EXPECT_EQ(state.mca.PeakCentre, 512);
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/MCA.CFG")));
    EXPECT_TRUE(mca.received.empty());
}

// Enter in one field accepts all fields at once, each read as the number it starts with: an
// emptied field gives 0, a letter ends the number, and 600.5 rounds to the even 600.
TEST_F(ServiceScreenTest, AcceptedFieldsAreReadByTheirLeadingNumber) {
    screen.Open();
    screen.FieldFocused(3);
    view.fields[2] = QStringLiteral("600.5"); // halves to even
    view.fields[4] = QStringLiteral("12ř3");  // up to the letter
    view.fields[5] = QStringLiteral("99999");
    Type(screen, 3, {Back, Back, Back, Enter}); // emptied: 0
    EXPECT_EQ(state.mca.PeakCentre, 0);
    EXPECT_EQ(state.mca.PeakRight, 600);
    EXPECT_EQ(state.mca.PeakLeft, 12);
    EXPECT_EQ(state.mca.CountTime, 99999);
    const McaSettings stored = StoredConfig(folder.path());
    EXPECT_EQ(stored.PeakCentre, 0);
    EXPECT_EQ(stored.CountTime, 99999);
    EXPECT_TRUE(mca.received.empty()); // only the high-voltage field talks to the MCA
    // An accepted edit leaves the toolbar flag at 1.
    EXPECT_EQ(view.toolbarFlag, 1);
}

TEST_F(ServiceScreenTest, DoubleClickWhileEditingAccepts) {
    screen.Open();
    screen.FieldDoubleClicked(1);
    Type(screen, 1, {Back, Back, Back, '6', '5', '0'});
    dialogs.expectMessage(QStringLiteral("POZOR, VN nastaveno U = 650 [V]"));
    // A second double-click on the field being edited accepts it as Enter would; for field 1 that
    // sends 650 volts as HV=1300.
    screen.FieldDoubleClicked(1);
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(view.editing);
    EXPECT_EQ(mca.texts().back(), QStringLiteral("SN;HV=1300"));

    screen.FieldDoubleClicked(4);
    Type(screen, 4, {Back, Back, Back, '4', '7', '0'});
    screen.FieldDoubleClicked(4); // another field: accepted, nothing sent
    EXPECT_EQ(state.mca.PeakLeft, 470);
    // The last text is still the earlier HV command, so accepting field 4 sent nothing.
    EXPECT_EQ(mca.texts().back(), QStringLiteral("SN;HV=1300"));
}

TEST_F(ServiceScreenTest, StartTakesTheCountingTimeFromItsField) {
    screen.Open();
    view.fields[5] = QStringLiteral("2.5"); // halves to even
    // Start reads field 5 directly, rounding 2.5 to the even 2, and sends that preset as the last
    // field of CST;0;2.
    screen.Start();
    EXPECT_EQ(state.mca.CountTime, 2);
    EXPECT_EQ(mca.texts().front(), QStringLiteral("CST;0;2"));
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/MCA.CFG"))); // not saved here
}

TEST_F(ServiceScreenTest, InfoHwLogsTheThreeExchanges) {
    screen.InfoHw();
    // Each exchange, GA, GS and GN;HW, is logged as a heading line, the frame sent, Ok and the
    // reply, with an empty line between exchanges; the frames keep their own CR before the log's
    // CRLF.
    const QString expected =
        QStringLiteral("<opened>\r\nČtení adresy MCA\r\n#GA\r\r\nOk\r\n!GA01\r\r\n"
                       "\r\nStav MCA\r\n#01GS\r\r\nOk\r\n!01GS;0000\r\r\n"
                       "\r\nAktuální nastavení MCA\r\n#01GN;HW\r\r\nOk\r\n"
                       "!01GN;HW;LLD=20;ULD=1023;MI=10;ZES=1500;HV=1600;\r");
    EXPECT_EQ(view.hardwareLog, expected);
}

TEST_F(ServiceScreenTest, InfoHwWithSilentMcaDoesNothing) {
    // The first request, GA, goes unanswered, so the screen sends nothing more and never opens the
    // log.
    mca.silentFrom = 0;
    screen.InfoHw();
    EXPECT_TRUE(view.hardwareLog.isEmpty());
    EXPECT_EQ(mca.texts(), std::vector<QString>{QStringLiteral("GA")});
}

TEST_F(ServiceScreenTest, ExportWritesTheFinalSpectrumAndNamesTheFile) {
    state.mca.CountTime = 2;
    // A two-second acquisition from the model fills the spectrum; channel 1, counting 10 per
    // second, reads 20.
    screen.acquisition().RunAcquisition();
    // Removing SPEKTRA checks that the export creates the folder again.
    QDir(folder.path()).rmdir(QStringLiteral("SPEKTRA")); // gone: made again
    const QDateTime when = clock.now();
    const QString name = SpectrumExport::FileName(when);
    // The prompt names the saved file under a shortened SPEKTRA path.
    dialogs.expectPrompt(1, QStringLiteral("...\\SPEKTRA\\") + name);

    screen.ExportSpectrum();

    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(dialogs.seen.back().promptRequest.title, QStringLiteral("Uložení spektra"));
    EXPECT_FALSE(dialogs.seen.back().promptRequest.button2Visible);
    QFile file(folder.path() + QStringLiteral("/SPEKTRA/") + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\"T Real\";\"2\"\r\n\"T Live\";\"2\"\r\n\"1\";\"20\"\r\n"));
    EXPECT_TRUE(bytes.contains(QByteArray("\r\n\"500\";\"") + QByteArray::number(mca.Channel(500)) +
                               "\"\r\n"));
    // Channel 1024 lies beyond the model's 1 to 1023 reply and reads 0.
    EXPECT_TRUE(bytes.endsWith("\r\n\"1024\";\"0\"\r\n"));
    // Two time lines plus 1024 channel lines, each ending in CRLF.
    EXPECT_EQ(bytes.count("\r\n"), 1026);
}

// In the demonstration the exported value is the simulated ShownSpectrum entry captured after the
// acquisition, not anything from the model.
TEST_F(DemoServiceScreenTest, ExportInTheDemonstrationKeepsTheSimulatedSpectrum) {
    WriteTestSpk(1000);
    state.mca.CountTime = 1;
    screen.acquisition().RunAcquisition();
    const int32_t simulated = state.instrument.ShownSpectrum[500];
    ASSERT_GT(simulated, 0);
    dialogs.expectPrompt(1, QStringLiteral("Spektrum bylo uloženo do souboru"));
    screen.ExportSpectrum();
    QFile file(folder.path() + QStringLiteral("/SPEKTRA/") + SpectrumExport::FileName(clock.now()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\"T Real\";\"1\"\r\n\"T Live\";\"1\"\r\n"));
    EXPECT_TRUE(
        bytes.contains(QByteArray("\r\n\"500\";\"") + QByteArray::number(simulated) + "\"\r\n"));
}

TEST_F(ServiceScreenTest, ExportFailuresSayWhatWentWrong) {
    // A silent MCA fails the spectrum read before anything is written, so no SPEKTRA folder
    // appears.
    mca.silentFrom = 0;
    dialogs.expectMessage(QStringLiteral("Chyba při čtení spektra !"));
    screen.ExportSpectrum();
    EXPECT_FALSE(QDir(folder.path() + QStringLiteral("/SPEKTRA")).exists());

    mca.silentFrom = std::numeric_limits<double>::infinity();
    // A plain file named SPEKTRA keeps the folder from being made, so the save fails with an error
    // icon.
    QFile blocker(folder.path() + QStringLiteral("/SPEKTRA"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.expectMessage(QStringLiteral("Spektrum se nepodařilo uložit do souboru"));
    screen.ExportSpectrum();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(dialogs.seen.back().icon, MessageIcon::Error);
}
