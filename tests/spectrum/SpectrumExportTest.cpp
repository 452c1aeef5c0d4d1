/*
 * Checks SpectrumExport's parts: FileName builds the name from the time, Content lays out the CSV
 * bytes, Write puts them in a SPEKTRA subfolder, and FailedMessage and SavedNotice word the
 * outcome. Content is compared with a stored reference file byte for byte, so any change in layout
 * or rounding shows up there.
 */
#include "spectrum/SpectrumExport.h"
#include "SpectrumTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives an empty array when the file cannot be opened, which the reference test treats as a
// failure instead of comparing against nothing.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The spectrum of tests/data/spectrum_export_reference.CSV. To regenerate the reference, write
// Content(9.6f, 9.4f, ReferenceSpectrum(), 1024) to that file and check it by eye.
std::vector<int32_t> ReferenceSpectrum() {
    // Index 0 is unused so that index i is channel i, 1 through 1024. The product is taken in 64
    // bits before the modulus, so channel 2 gets 15838; the fixed values at channels 1, 500 and
    // 1024 cover a small count, the largest int32 and zero.
    std::vector<int32_t> s(1025, 0);
    for (int i = 1; i <= 1024; ++i)
        s[size_t(i)] = int32_t((int64_t(i) * 7919) % 100003);
    s[1] = 17;
    s[500] = 2147483647;
    s[1024] = 0;
    return s;
}

} // namespace

// The name is SP_, then hours, minutes and seconds, then day, month and two-digit year, with a
// .CSV extension.
TEST(SpectrumExport, FileNameCarriesTimeThenDate) {
    const struct {
        QDateTime when;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 11), QTime(14, 30, 5)), "SP_143005_110324.CSV"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), "SP_000000_010100.CSV"},
        {QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59)), "SP_235959_311231.CSV"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumExport::FileName(c.when), QString::fromLatin1(c.name));
}

TEST(SpectrumExport, ContentMatchesTheReferenceByteForByte) {
    const QByteArray expected = ReadAll(QStringLiteral(TAVORIN_TEST_DATA) +
                                        QStringLiteral("/spectrum_export_reference.CSV"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(SpectrumExport::Content(9.6f, 9.4f, ReferenceSpectrum(), 1024), expected);
}

// Times are rounded to whole seconds, 0.4 down to 0 and 10.5 up to 11; channels past the end of
// the vector are written as 0.
TEST(SpectrumExport, TimesAreWholeSecondsAndMissingChannelsReadZero) {
    const std::vector<int32_t> shown{0, 5}; // channels 2 and 3 are not held
    EXPECT_EQ(SpectrumExport::Content(0.4f, 10.5f, shown, 3),
              QByteArray("\"T Real\";\"0\"\r\n\"T Live\";\"11\"\r\n"
                         "\"1\";\"5\"\r\n\"2\";\"0\"\r\n\"3\";\"0\"\r\n"));
}

// A second write at the same time reuses the name and replaces the content, leaving a single file.
TEST(SpectrumExport, WriteRecreatesTheFolderAndOverwrites) {
    QTemporaryDir dir;
    const QDateTime when(QDate(2024, 3, 11), QTime(14, 30, 5));
    auto first = SpectrumExport::Write(dir.path(), when, "first");
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.path, dir.path() + QStringLiteral("/SPEKTRA/SP_143005_110324.CSV"));

    auto second = SpectrumExport::Write(dir.path(), when, "second");
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(ReadAll(second.path), QByteArray("second"));
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/SPEKTRA")).entryList(QDir::Files).size(), 1);
}

// The failed write leaves only the blocking file in the folder, and the message names the path it
// meant to write.
TEST(SpectrumExport, FailureLeavesNoFileAndSaysWhy) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/SPEKTRA")); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const auto result =
        SpectrumExport::Write(dir.path(), QDateTime(QDate(2024, 3, 11), QTime(14, 30, 5)), "x");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("SPEKTRA")});
    EXPECT_TRUE(SpectrumExport::FailedMessage(result).startsWith(QStringLiteral(
        "Spektrum se nepodařilo uložit do souboru\r\n...\\SPEKTRA\\SP_143005_110324.CSV !")));
}

TEST(SpectrumExport, NoticeNamesTheFile) {
    // The notice starts with a space and CRLF before its text.
    EXPECT_EQ(SpectrumExport::SavedNotice(QStringLiteral("SP_143005_110324.CSV")),
              QStringLiteral(" \r\nSpektrum bylo uloženo do souboru\r\n"
                             "...\\SPEKTRA\\SP_143005_110324.CSV"));
}
