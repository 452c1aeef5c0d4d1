/*
 * Tests McaConfig's text form of McaSettings and the MCA.CFG file built on it. Lines turns the
 * settings into 41 lines for a given locale, and ParseLines reads them back with every value held
 * to a range. WriteMcaConfig and ReadMcaConfig move state.mca through the file in the services
 * folder. A file failure shows FailureText in an error dialog and, where writing is possible,
 * leaves a complete file. filledSettings gives a sample with decimals and negative-free values,
 * and expectSame compares it field by field.
 */
#include "instrument/McaConfig.h"
#include "FileSizeLimit.h"
#include "TestServices.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "core/TextFile.h"
#include "instrument/McaProtocol.h"

#include <QDir>
#include <QTemporaryDir>

#include <limits>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Every read or write failure checked here shows this text, and a failed save appends details to
// it.
const QString FailureText =
    QStringLiteral("Nastala chyba při čtení souboru MCA.CFG.\r\nMCA je nutné nakonfirovat !");

// Index 0 of each per-MCA array stays 0, and MCA 1 and MCA 2 get different values, some with
// decimals, so a swap between them or a wrong decimal separator shows up.
McaSettings filledSettings() {
    McaSettings mca;
    mca.CommPortNumber = 2;
    mca.CommSettings = QStringLiteral("115200,n,8,1");
    mca.PeakCentre = 512;
    mca.PeakLeft = 470;
    mca.PeakRight = 555;
    mca.CountTime = 300;
    mca.SampleTime = 60;
    mca.BackgroundTime = 120;
    mca.Fwhm = 50;
    mca.HighVoltage = {0.0f, 800.0f, 752.5f};
    mca.Gain = {0.0f, 1.5f, 12.3f};
    mca.MinCurrent = {0.0f, 0.1f, 499.9f};
    mca.LldThreshold = {0, 20, 15};
    mca.UldThreshold = {0, 1023, 1000};
    mca.InputR50 = {0, 1, 0};
    mca.ActiveMca = 2;
    return mca;
}

// Comparing one field per assertion makes a failure name the field that differs.
void expectSame(const McaSettings& a, const McaSettings& b) {
    EXPECT_EQ(a.CommPortNumber, b.CommPortNumber);
    EXPECT_EQ(a.CommSettings, b.CommSettings);
    EXPECT_EQ(a.PeakCentre, b.PeakCentre);
    EXPECT_EQ(a.PeakLeft, b.PeakLeft);
    EXPECT_EQ(a.PeakRight, b.PeakRight);
    EXPECT_EQ(a.CountTime, b.CountTime);
    EXPECT_EQ(a.SampleTime, b.SampleTime);
    EXPECT_EQ(a.BackgroundTime, b.BackgroundTime);
    EXPECT_EQ(a.Fwhm, b.Fwhm);
    EXPECT_EQ(a.HighVoltage, b.HighVoltage);
    EXPECT_EQ(a.Gain, b.Gain);
    EXPECT_EQ(a.MinCurrent, b.MinCurrent);
    EXPECT_EQ(a.LldThreshold, b.LldThreshold);
    EXPECT_EQ(a.UldThreshold, b.UldThreshold);
    EXPECT_EQ(a.InputR50, b.InputR50);
    EXPECT_EQ(a.ActiveMca, b.ActiveMca);
}

class McaConfigTest : public ServicesTest {
protected:
    // These helpers use the same path as the code under test, services.path(McaConfig::FileName).
    QString file() const { return services.path(McaConfig::FileName); }
    void writeFile(const QStringList& lines) { ASSERT_TRUE(TextFile::WriteLines(file(), lines)); }
    QStringList readFile() const { return TextFile::ReadLines(file()).lines; }
};

} // namespace

TEST(McaConfigLines, LayoutOfTheFortyOneLines) {
    McaSettings mca = filledSettings();
    mca.LldThreshold[1] = -3;
    const QStringList lines =
        McaConfig::Lines(mca, QLocale(QLocale::Czech, QLocale::CzechRepublic));
    ASSERT_EQ(lines.size(), 41);
    const struct {
        int line; // 1-based, as in the file
        const char* text;
    } cases[] = {
        {1, "[RS-232]"},     {2, " 2 "},          {3, "115200,n,8,1"}, {4, "[Pik kalibrace]"},
        {5, " 512 "},        {8, "[Cas mereni]"}, {9, " 300 "},        {14, "[FWHM]"},
        {16, "[VN1]"},       {17, " 800 "},       {19, " 1,5 "},       {21, " 0,1 "},
        {22, "[LLD prah1]"}, {23, "-3 "},         {26, "[R501]"},      {28, "[VN2]"},
        {29, " 752,5 "},     {33, " 499,9 "},     {38, "[R502]"},      {40, "[MCA 1/2]"},
        {41, " 2 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines[c.line - 1], QString::fromUtf8(c.text)) << c.line;
    EXPECT_EQ(McaConfig::Lines(mca, QLocale::c())[18], QStringLiteral(" 1.5 "));
}

TEST(McaConfigLines, RoundTripUnderEitherSeparator) {
    for (const QLocale& locale : {QLocale(QLocale::Czech, QLocale::CzechRepublic), QLocale::c()}) {
        McaSettings read;
        // Parsing must accept whichever separator the file was written with.
        ASSERT_TRUE(McaConfig::ParseLines(McaConfig::Lines(filledSettings(), locale), read));
        expectSame(read, filledSettings());
    }
}

// Both separators are read. The same text read as LLD is rounded half to even: 1.5 and 2.5 give 2,
// 3.5 gives 4 and 12.25 gives 12. Text that is no number, or is negative, falls to the start of
// the range.
TEST(McaConfigLines, ValuesAreReadLikeTheWorkerTypesThem) {
    const struct {
        const char* line;
        float gain;  // line 19
        int16_t lld; // line 23 (same text)
    } cases[] = {
        {"1,5", 1.5f, 2},
        {" 1.5 ", 1.5f, 2},
        {"2,5", 2.5f, 2},
        {"3.5", 3.5f, 4},
        {"12,25", 12.25f, 12},
        // Held within what the hardware dialog can set: gain 0.5 ... 100, LLD 0 ... 1023.
        {"abc", 0.5f, 0},
        {"", 0.5f, 0},
        {"-7 ", 0.5f, 0},
        {"99999", 100.0f, 1023},
    };
    for (const auto& c : cases) {
        QStringList lines = McaConfig::Lines(McaSettings{}, QLocale::c());
        lines[18] = QString::fromUtf8(c.line);
        lines[22] = QString::fromUtf8(c.line);
        McaSettings mca;
        ASSERT_TRUE(McaConfig::ParseLines(lines, mca)) << c.line;
        EXPECT_FLOAT_EQ(mca.Gain[1], c.gain) << c.line;
        EXPECT_EQ(mca.LldThreshold[1], c.lld) << c.line;
    }
}

// A negative port becomes 0, and an active MCA other than 1 or 2 becomes 1.
TEST(McaConfigLines, PortAndActiveMcaAreKeptInRange) {
    const struct {
        const char* port;
        const char* active;
        int16_t portRead;
        int16_t activeRead;
    } cases[] = {
        {" 1 ", " 2 ", 1, 2}, {"-4 ", " 0 ", 0, 1}, {" 2 ", " 3 ", 2, 1},
        {" 2 ", "-1 ", 2, 1}, {" 1 ", " 1 ", 1, 1},
    };
    for (const auto& c : cases) {
        QStringList lines = McaConfig::Lines(McaSettings{}, QLocale::c());
        lines[1] = QString::fromUtf8(c.port);
        lines[40] = QString::fromUtf8(c.active);
        McaSettings mca;
        ASSERT_TRUE(McaConfig::ParseLines(lines, mca));
        EXPECT_EQ(mca.CommPortNumber, c.portRead) << c.port;
        EXPECT_EQ(mca.ActiveMca, c.activeRead) << c.active;
    }
}

// The file has CR LF line ends and begins and ends exactly as Lines lays it out.
TEST_F(McaConfigTest, FileRoundTrip) {
    state.mca = filledSettings();
    ASSERT_TRUE(WriteMcaConfig(services));
    const QByteArray bytes = [&] {
        QFile f(file());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_TRUE(bytes.startsWith("[RS-232]\r\n 2 \r\n115200,n,8,1\r\n"));
    EXPECT_TRUE(bytes.endsWith("[MCA 1/2]\r\n 2 \r\n"));
    state.mca = McaSettings{};
    ASSERT_TRUE(ReadMcaConfig(services));
    expectSame(state.mca, filledSettings());
    EXPECT_TRUE(dialogs.seen.empty());
}

// With no file, ReadMcaConfig returns false after the dialog. It then writes a file from the
// default settings: count time and background time 10, active MCA 1.
TEST_F(McaConfigTest, MissingFileIsReportedAndWrittenFromTheDefaults) {
    dialogs.expectMessage(FailureText);
    EXPECT_FALSE(ReadMcaConfig(services));
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].icon, MessageIcon::Error);
    EXPECT_EQ(dialogs.seen[0].text, FailureText);
    const QStringList lines = readFile();
    ASSERT_EQ(lines.size(), 41);
    EXPECT_EQ(lines[8], QStringLiteral(" 10 "));  // CountTime
    EXPECT_EQ(lines[12], QStringLiteral(" 10 ")); // BackgroundTime
    EXPECT_EQ(lines[40], QStringLiteral(" 1 "));  // ActiveMca
}

// A 27-line file holds everything up to the R50 of MCA 1. Those values are kept, MCA 2 keeps its
// zero defaults, ActiveMca falls back to 1 and the file is rewritten with all 41 lines.
TEST_F(McaConfigTest, OlderShortFileKeepsWhatWasReadAndIsRewrittenWhole) {
    // A file that ends after the sections of MCA 1.
    writeFile(McaConfig::Lines(filledSettings()).mid(0, 27));
    dialogs.expectMessage(FailureText);
    EXPECT_FALSE(ReadMcaConfig(services));
    EXPECT_EQ(state.mca.PeakCentre, 512);
    EXPECT_FLOAT_EQ(state.mca.Gain[1], 1.5f);
    EXPECT_EQ(state.mca.InputR50[1], 1);
    EXPECT_FLOAT_EQ(state.mca.Gain[2], 0.0f);
    EXPECT_EQ(state.mca.ActiveMca, 1);
    const QStringList lines = readFile();
    ASSERT_EQ(lines.size(), 41);
    EXPECT_EQ(lines[4], QStringLiteral(" 512 "));
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(McaConfigTest, UnwritableFileIsReportedWithoutStopping) {
    // A folder in place of the file: neither read nor write can succeed.
    ASSERT_TRUE(QDir(folder.path()).mkdir(McaConfig::FileName));
    // Reading fails and rewriting from the defaults fails too, each with its own dialog. A plain
    // write afterwards shows one more.
    dialogs.expectMessage(FailureText).expectMessage(FailureText);
    EXPECT_FALSE(ReadMcaConfig(services));
    dialogs.expectMessage(FailureText);
    EXPECT_FALSE(WriteMcaConfig(services));
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(McaConfigTest, LongerOldFileIsReplacedWhole) {
    writeFile(QStringList(100, QStringLiteral("stary radek")));
    state.mca = filledSettings();
    ASSERT_TRUE(WriteMcaConfig(services));
    EXPECT_EQ(readFile(), McaConfig::Lines(filledSettings()));
}

// The failed save must leave the old content in place and no other file, hidden or not, beside it.
// The message names the file with native separators.
TEST_F(McaConfigTest, AFullDiskKeepsTheOldFileAndSaysSo) {
    state.mca = filledSettings();
    ASSERT_TRUE(WriteMcaConfig(services));
    const QStringList before = readFile();
    state.mca.HighVoltage[1] = 1234.5f;
    dialogs.expectMessage(FailureText + QStringLiteral("\r\nSoubor ") +
                          QDir::toNativeSeparators(file()) +
                          QStringLiteral(" se nepodařilo uložit"));
    {
        FileSizeLimit full(100); // the file is about 400 bytes
        EXPECT_FALSE(WriteMcaConfig(services));
    }
    EXPECT_TRUE(dialogs.seen.back().text.contains(QStringLiteral("Původní obsah")));
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{McaConfig::FileName});
}

// A number too large for its type (1e39 does not fit a single) must neither become inf, nor be
// sent to the MCA as "HV=inf", nor be written back as " inf " (which reads as 0).
TEST(McaConfigLines, OverRangeValuesAreHeldWithinTheirRanges) {
    QStringList lines = McaConfig::Lines(filledSettings(), QLocale::c());
    const QString huge = QStringLiteral(" 1e39 ");
    for (int line : {4, 8, 14, 16, 18, 20, 22, 24, 26})
        lines[line] = huge;              // PeakCentre, CountTime, Fwhm and every setting of MCA 1
    lines[28] = QStringLiteral("-1E39"); // HighVoltage(2)
    lines[30] = QStringLiteral(" 1e400 ");
    lines[32] = QStringLiteral(" 0,000001 ");
    McaSettings mca;
    ASSERT_TRUE(McaConfig::ParseLines(lines, mca));
    // Integers stop at their type's maximum (32767 for int16, 2147483647 for int32), and settings
    // stop at their range end. A negative HV stops at 0, and a current too small stops at 0.1.
    EXPECT_EQ(mca.PeakCentre, 32767);
    EXPECT_EQ(mca.CountTime, 2147483647);
    EXPECT_EQ(mca.Fwhm, 32767);
    EXPECT_EQ(mca.HighVoltage[1], 1500.0f);
    EXPECT_EQ(mca.Gain[1], 100.0f);
    EXPECT_EQ(mca.MinCurrent[1], 500.0f);
    EXPECT_EQ(mca.LldThreshold[1], 1023);
    EXPECT_EQ(mca.UldThreshold[1], 1023);
    EXPECT_EQ(mca.InputR50[1], 1);
    EXPECT_EQ(mca.HighVoltage[2], 0.0f);
    EXPECT_EQ(mca.Gain[2], 100.0f);
    EXPECT_EQ(mca.MinCurrent[2], 0.1f);

    mca.ActiveMca = 1;
    // Held values give the largest device numbers: HV 1500 → 3000, minimum current 500 → 50000,
    // gain 100 → 100000.
    EXPECT_EQ(McaProtocol::CombinedSettingsCommand(mca),
              QStringLiteral("SN;HV=3000;MI=50000;ZES=100000;LLD=1023;ULD=1023"));
    // Written and read again, the held values come back unchanged.
    const QStringList written = McaConfig::Lines(mca, QLocale::c());
    EXPECT_FALSE(written.join(u'|').contains(QStringLiteral("inf"), Qt::CaseInsensitive));
    McaSettings again;
    ASSERT_TRUE(McaConfig::ParseLines(written, again));
    expectSame(again, mca);
}

// Even a value that got past every reader never reaches the line as "inf" or "nan".
TEST(McaConfigLines, NoInfiniteNumberReachesTheMcaLine) {
    McaSettings mca = filledSettings();
    mca.ActiveMca = 1;
    mca.HighVoltage[1] = std::numeric_limits<float>::infinity();
    mca.Gain[1] = std::numeric_limits<float>::quiet_NaN();
    const QString combined = McaProtocol::CombinedSettingsCommand(mca);
    const QString voltage =
        McaProtocol::BuildCommand(QStringLiteral("VN"), mca, QStringLiteral("01")).frame;
    for (const QString& text : {combined, voltage}) {
        EXPECT_FALSE(text.contains(QStringLiteral("inf"), Qt::CaseInsensitive))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive))
            << text.toStdString();
    }
}
