/*
 * Tests the KONTROLA.CFG settings file from text to disk. QcSettingsFile::Parse turns lines into
 * QcSettings or a line-numbered error, Lines writes settings back as lines, and WithReference
 * replaces only the reference keys inside existing lines. LoadQcSettings and SaveQcReference apply
 * these to the file in the fixture's folder and report through its recorded dialogs. Each expected
 * message is queued with dialogs.expectMessage before the call that shows it. The shipped sample
 * file must be exactly what the program writes for the default settings.
 */
#include "qc/QcSettings.h"

#include "TestServices.h"

#include <QFile>

namespace {

// The shipped sample, found from the test data directory given to the build, so the test and the
// data folder cannot drift apart.
const QString Sample = QStringLiteral(TAVORIN_TEST_DATA "/../../data/KONTROLA.CFG");

// A reference with a fractional rate and a time with seconds, so that written and read-back values
// show that both survive.
QcReference Reference() {
    return QcReference{1234.5, QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5)),
                       QStringLiteral("Cs-137 č. 1234/2019")};
}

} // namespace

class QcSettingsTest : public ServicesTest {
protected:
    // Checked after every test, so a queued expectation is judged within the test that queued it.
    void TearDown() override { EXPECT_TRUE(dialogs.allAnswered()); }
    // The same file that LoadQcSettings and SaveQcReference create and read, as the missing-file
    // and saving tests show.
    QString file() const { return path(QcSettingsFile::FileName); }
};

TEST_F(QcSettingsTest, TheSampleFileIsTheDefaultsAsTheProgramWritesThem) {
    const TextFile::ReadResult sample = TextFile::ReadLines(Sample);
    ASSERT_TRUE(sample.ok) << sample.error.toStdString();
    // Line-for-line equality means changing a default, a key name or a comment in Lines requires
    // writing the sample file again.
    EXPECT_EQ(sample.lines, QcSettingsFile::Lines(QcSettings{}));
    const QcSettingsFile::Parsed parsed = QcSettingsFile::Parse(sample.lines);
    ASSERT_TRUE(parsed.settings) << parsed.error.toStdString();
    EXPECT_EQ(*parsed.settings, QcSettings{});
    EXPECT_FALSE(parsed.settings->reference);
    // Windows-1250 and CR LF, as every file of the program folder.
    const QByteArray bytes = TestFolder::ReadAll(Sample);
    // Each of these letters takes one byte here where UTF-8 would need two, so the file must be in
    // a single-byte code page.
    EXPECT_TRUE(bytes.contains("z\xE1\xF8i\xE8"
                               "em")); // "zářičem"
    // The counts match only if every LF has a CR before it; one bare LF makes them differ.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n"));
}

TEST_F(QcSettingsTest, EveryValueIsReadWithACommaOrAPointAndMissingKeysKeepTheirDefaults) {
    // Keys match in any letter case, comment and blank lines are skipped, spaces around "=" are
    // allowed and a decimal comma or point is accepted. Okno_od is absent, so it keeps its
    // default.
    const auto parsed = QcSettingsFile::Parse({
        QStringLiteral("; a comment"),
        QStringLiteral(""),
        QStringLiteral("poloha_piku_tolerance = 1,5"),
        QStringLiteral("FWHM_max=8.5"),
        QStringLiteral("Cetnost_tolerance=5"),
        QStringLiteral("Pozadi_max=2,25"),
        QStringLiteral("Cas_pozadi=120"),
        QStringLiteral("Cas_zdroje=30"),
        QStringLiteral("Cas_chi2=6"),
        QStringLiteral("Pocet_chi2=10"),
        QStringLiteral("Okno_do=730"),
        QStringLiteral("Reference_cetnost=1234,5"),
        QStringLiteral("Reference_datum=2026-03-14 09:30:05"),
        QStringLiteral("Reference_zdroj=Cs-137 č. 1234/2019; a=b"),
    });
    ASSERT_TRUE(parsed.settings) << parsed.error.toStdString();
    const QcSettings& s = *parsed.settings;
    EXPECT_EQ(s.peakTolerancePercent, 1.5);
    EXPECT_EQ(s.fwhmMaxPercent, 8.5);
    EXPECT_EQ(s.rateTolerancePercent, 5);
    EXPECT_EQ(s.backgroundMax, 2.25);
    EXPECT_EQ(s.backgroundSeconds, 120);
    EXPECT_EQ(s.sourceSeconds, 30);
    EXPECT_EQ(s.chiSquareSeconds, 6);
    EXPECT_EQ(s.chiSquareCounts, 10);
    // Not given above, so this is the default low window edge.
    EXPECT_EQ(s.windowLowKev, 596);
    EXPECT_EQ(s.windowHighKev, 730);
    ASSERT_TRUE(s.reference);
    EXPECT_EQ(s.reference->rate, 1234.5);
    EXPECT_EQ(s.reference->date, QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5)));
    // Only the first "=" splits key from value, and a ";" inside a value does not start a comment.
    EXPECT_EQ(s.reference->source, QStringLiteral("Cs-137 č. 1234/2019; a=b"));
}

TEST_F(QcSettingsTest, AFaultyLineIsNamedAndNothingIsGuessed) {
    const struct {
        QStringList lines;
        QString error;
    } cases[] = {
        {{"FWHM_max=10", "Cetnst_tolerance=4"}, "Řádek 2: neznámý údaj \"Cetnst_tolerance\"."},
        {{"FWHM_max 10"}, "Řádek 1: chybí znak \"=\"."},
        {{"FWHM_max=10", "; x", "fwhm_max=12"}, "Řádek 3: údaj fwhm_max je uveden podruhé."},
        {{"FWHM_max=abc"}, "Řádek 1: FWHM_max musí být číslo od 1 do 100."},
        {{"FWHM_max="}, "Řádek 1: FWHM_max musí být číslo od 1 do 100."},
        {{"FWHM_max=10 %"}, "Řádek 1: FWHM_max musí být číslo od 1 do 100."},
        {{"Poloha_piku_tolerance=0"},
         "Řádek 1: Poloha_piku_tolerance musí být číslo od 0,1 do 50."},
        {{"Cetnost_tolerance=nan"}, "Řádek 1: Cetnost_tolerance musí být číslo od 0,1 do 100."},
        {{"Cas_zdroje=0"}, "Řádek 1: Cas_zdroje musí být celé číslo od 1 do 86400."},
        {{"Cas_zdroje=1,5"}, "Řádek 1: Cas_zdroje musí být celé číslo od 1 do 86400."},
        {{"Pocet_chi2=15"}, "Řádek 1: Pocet_chi2 musí být 10 nebo 20."},
        {{"Okno_od=700", "Okno_do=600"}, "Okno_od musí být menší než Okno_do."},
        {{"Reference_cetnost=1000"},
         "Reference_cetnost a Reference_datum musí být uvedeny oba, nebo ani jeden."},
        {{"Reference_datum=2026-01-01"},
         "Reference_cetnost a Reference_datum musí být uvedeny oba, nebo ani jeden."},
        {{"Reference_cetnost=-5", "Reference_datum=2026-01-01"},
         "Řádek 1: Reference_cetnost musí být kladné číslo (s-1)."},
        {{"Reference_cetnost=5", "Reference_datum=14.3.2026"},
         "Řádek 2: Reference_datum musí mít tvar RRRR-MM-DD HH:MM:SS."},
    };
    const QLocale before;
    // The expected messages write ranges such as "0,1" with a decimal comma, so the Czech default
    // locale is set for the loop. Only EXPECT macros run inside it, so the old default is always
    // restored.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    for (const auto& c : cases) {
        const auto parsed = QcSettingsFile::Parse(c.lines);
        EXPECT_FALSE(parsed.settings) << c.lines.join('|').toStdString();
        EXPECT_EQ(parsed.error, c.error) << c.lines.join('|').toStdString();
    }
    QLocale::setDefault(before);
}

TEST_F(QcSettingsTest, AReferenceDateMayLeaveOutTheSecondsOrTheTime) {
    // A date without seconds keeps its minutes, and a date alone means midnight.
    for (const auto& [text, expected] :
         {std::pair{"2026-03-14 09:30", QDateTime(QDate(2026, 3, 14), QTime(9, 30))},
          std::pair{"2026-03-14", QDateTime(QDate(2026, 3, 14), QTime(0, 0))}}) {
        const auto parsed = QcSettingsFile::Parse(
            {QStringLiteral("Reference_cetnost=10"), QStringLiteral("Reference_datum=") + text});
        ASSERT_TRUE(parsed.settings && parsed.settings->reference) << parsed.error.toStdString();
        EXPECT_EQ(parsed.settings->reference->date, expected);
    }
}

// Non-default fractional values and the other allowed chi-square count must come back equal after
// a write and a read.
TEST_F(QcSettingsTest, WrittenSettingsReadBackTheSame) {
    QcSettings settings;
    settings.peakTolerancePercent = 1.25;
    settings.backgroundMax = 0.75;
    settings.chiSquareCounts = 10;
    settings.reference = Reference();
    ASSERT_TRUE(TextFile::WriteLines(file(), QcSettingsFile::Lines(settings)));
    const auto read = QcSettingsFile::Read(file());
    ASSERT_TRUE(read.settings) << read.error.toStdString();
    EXPECT_EQ(*read.settings, settings);
}

TEST_F(QcSettingsTest, SettingTheReferenceKeepsEveryOtherLineOfTheFile) {
    const QStringList lines{QStringLiteral("; our detector, set up by the service"),
                            QStringLiteral("FWHM_max=9"), QStringLiteral("Reference_cetnost=1000"),
                            QStringLiteral("Reference_datum=2025-01-01"), QStringLiteral("; end")};
    // The existing rate and date lines are rewritten in place. Reference_zdroj is absent, so it is
    // appended after the last line. The comments and FWHM_max stay where they were.
    const QStringList updated = QcSettingsFile::WithReference(lines, Reference());
    // The rate is written with the default locale's decimal separator, so the expected line is
    // built the same way. Parse reads either separator back.
    const QString rate = QStringLiteral("Reference_cetnost=1234") + QLocale().decimalPoint() + '5';
    EXPECT_EQ(updated, (QStringList{lines[0], lines[1], rate,
                                    QStringLiteral("Reference_datum=2026-03-14 09:30:05"), lines[4],
                                    QStringLiteral("Reference_zdroj=Cs-137 č. 1234/2019")}));
    // A source typed with line ends stays on its line.
    QcReference odd = Reference();
    // The CR and the LF between A and B each become a space, and the trailing line end is dropped,
    // so the value cannot start a new key line.
    odd.source = QStringLiteral("A\r\nB=C\n");
    EXPECT_EQ(QcSettingsFile::WithReference(lines, odd).last(),
              QStringLiteral("Reference_zdroj=A  B=C"));
}

TEST_F(QcSettingsTest, AMissingFileIsToldAndWrittenAnewWithTheDefaults) {
    // A missing file is reported as a read error, then the defaults are used and written out.
    dialogs.expectMessage(QStringLiteral("Nastala chyba při čtení souboru KONTROLA.CFG.\r\n"));
    const std::optional<QcSettings> settings = LoadQcSettings(services);
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, QcSettings{});
    // The defaults carry no reference, so the last message says that the reference is not set.
    EXPECT_TRUE(dialogs.seen.back().text.contains("reference není nastavena"));
    EXPECT_EQ(TextFile::ReadLines(file()).lines, QcSettingsFile::Lines(QcSettings{}));
    // The next time it is read without a word.
    EXPECT_EQ(LoadQcSettings(services), QcSettings{});
}

// A file that fails to parse is neither loaded nor overwritten. Saving a reference also refuses,
// and the file's bytes stay as they were, so the worker's other lines are not lost.
TEST_F(QcSettingsTest, ADamagedFileIsToldAndLeftAsItIsForTheWorkerToMend) {
    writeFile(QcSettingsFile::FileName,
              {QStringLiteral("FWHM_max=10"), QStringLiteral("Reference_cetnost=1000"),
               QStringLiteral("Reference_datum=2025-01-01"), QStringLiteral("Pozadi_max=x")});
    const QByteArray before = ReadAll(file());
    dialogs.expectMessage(QStringLiteral("Nastala chyba při čtení souboru KONTROLA.CFG.\r\n"
                                         "Řádek 4: Pozadi_max musí být číslo"));
    EXPECT_FALSE(LoadQcSettings(services));
    dialogs.expectMessage(QStringLiteral("Řádek 4"));
    EXPECT_FALSE(SaveQcReference(services, Reference()));
    EXPECT_EQ(ReadAll(file()), before);
}

TEST_F(QcSettingsTest, SavingTheReferenceWritesItIntoTheFileOrANewOne) {
    // With no file, the defaults are written with the reference added.
    ASSERT_TRUE(SaveQcReference(services, Reference())); // no file yet: the defaults with it
    auto read = QcSettingsFile::Read(file());
    ASSERT_TRUE(read.settings);
    QcSettings expected;
    expected.reference = Reference();
    EXPECT_EQ(*read.settings, expected);

    QcReference next = Reference();
    next.rate = 1200;
    // The date is moved as well as the rate, so the comparison shows that both were replaced.
    next.date = next.date.addYears(1);
    ASSERT_TRUE(SaveQcReference(services, next));
    read = QcSettingsFile::Read(file());
    ASSERT_TRUE(read.settings && read.settings->reference);
    EXPECT_EQ(*read.settings->reference, next);
    // The line count is unchanged, so the second save replaced the reference lines instead of
    // adding more.
    EXPECT_EQ(read.lines.size(), QcSettingsFile::Lines(expected).size());
}
