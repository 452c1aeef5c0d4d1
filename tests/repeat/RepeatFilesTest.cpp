// OPAK.CFG, the saved tables and TEMP.CSV.

#include "Reference.h"
#include "RepeatFixture.h"

#include "FileSizeLimit.h"
#include "NamespaceScript.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

using Kind = FakeDialogs::Kind;

// Adds byte-level helpers to RepeatFixture's screen, fake MCA, dialogs and folder, so tests can
// compare files byte for byte, CR LF line ends included.
class Files : public RepeatFixture {
protected:
    // Bytes are written as given, without line-end translation. A failing ASSERT here returns from
    // this helper only.
    void WriteBytes(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadBytes(const QString& file) {
        QFile f(file);
        // A missing file reads as a marker that differs from any expected content, the empty one
        // included.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Three measurements of 2 s (window rates 10, 20, 30 counts per second), wait 0.
    void RunThree() {
        // onSend sees each command the fake MCA receives. CST begins a count, so starts holds each
        // count's start in virtual seconds. Stopping at the third start ends the series after that
        // count.
        RecordStarts();
        mca.windowRates = {10, 20, 30};
        Type(QStringLiteral("2"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"));
        mca.onSend = [this](const QString& name) {
            if (name != QStringLiteral("CST"))
                return;
            starts.push_back(clock.elapsedSeconds());
            if (starts.size() == 3)
                screen->StopMeasurement();
        };
        screen->StartMeasurement();
    }
};

TEST_F(Files, TheSettingsFileRoundTripsAndReadsCommasPointsAndBlanks) {
    RepeatSettings written;
    written.RepeatCountTime = 120;
    written.RepeatWait = {1, 30, 5};
    written.RepeatNuclide = 1;
    written.RepeatStopRate = 2.5f;
    const QString cfg = path(QStringLiteral("OPAK.CFG"));
    ASSERT_TRUE(RepeatFiles::WriteConfig(cfg, written));
    // Every section header and value sits on a line of its own, with values padded by spaces, CR
    // LF line ends and a decimal comma.
    EXPECT_EQ(ReadBytes(cfg), QByteArray("[Cas mereni]\r\n 120 \r\n[Cas cekani]\r\n 1 \r\n 30 \r\n"
                                         " 5 \r\n[Nuklid]\r\n 1 \r\n[STOP cetnost]\r\n 2,5 \r\n"));
    RepeatSettings read;
    ASSERT_TRUE(RepeatFiles::ReadConfig(cfg, read));
    EXPECT_EQ(read.RepeatCountTime, 120);
    EXPECT_EQ(read.RepeatWait, written.RepeatWait);
    EXPECT_EQ(read.RepeatNuclide, 1);
    EXPECT_FLOAT_EQ(read.RepeatStopRate, 2.5f);

    // Another section text, halves to even, a decimal comma.
    WriteBytes(QStringLiteral("OPAK.CFG"),
               "x\r\n  2.5\r\n?\r\n0\r\n3.5 min\r\n7\r\n\r\n1\r\n\r\n0,75\r\n");
    ASSERT_TRUE(RepeatFiles::ReadConfig(cfg, read));
    EXPECT_EQ(read.RepeatCountTime, 2);
    EXPECT_EQ(read.RepeatWait, (std::array<int32_t, 3>{0, 4, 7}));
    EXPECT_FLOAT_EQ(read.RepeatStopRate, 0.75f);
}

TEST_F(Files, AMissingOrCutSettingsFileIsReportedAndKeepsWhatWasRead) {
    // With no OPAK.CFG a message is shown, and RepeatCount remains 100.
    dialogs.expectMessage(QStringLiteral("Nastala chyba při čtení souboru OPAK.CFG."));
    ReadRepeatConfig(services);
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(state.repeat.RepeatCount, 100);

    state.repeat.RepeatNuclide = 3;
    // The file ends after the wait's first value. The values read before the end are kept, and
    // RepeatNuclide keeps its 3.
    WriteBytes(QStringLiteral("OPAK.CFG"), "[Cas mereni]\r\n 15 \r\n[Cas cekani]\r\n 2 \r\n");
    dialogs.expectMessage(QStringLiteral("OPAK.CFG"));
    ReadRepeatConfig(services);
    EXPECT_EQ(state.repeat.RepeatCountTime, 15);
    EXPECT_EQ(state.repeat.RepeatWait[0], 2);
    EXPECT_EQ(state.repeat.RepeatNuclide, 3) << "values after the failure keep theirs";
}

TEST_F(Files, AFailedWriteOfTheSettingsIsReportedAndTheSeriesStillRuns) {
    // A folder at the file's path makes the write fail. The test expects this message, then a
    // count that still starts.
    QDir().mkpath(path(QStringLiteral("OPAK.CFG"))); // a folder where the file should be
    screen->Open();
    mca.windowRates = {1};
    Type(QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"));
    mca.onSend = [this](const QString& name) {
        if (name == QStringLiteral("CST"))
            screen->StopMeasurement();
    };
    dialogs.expectMessage(QStringLiteral("Nastala chyba při čtení souboru OPAK.CFG."));
    screen->StartMeasurement();
    EXPECT_EQ(mca.starts(), 1);
}

TEST(RepeatFileName, TheProposedNameCarriesTheNuclideAndTheMinute) {
    // D_, the nuclide, _, then ddMMyyHHmm: 05 03 24 14 07, with the seconds dropped.
    EXPECT_EQ(RepeatScreen::ProposedFileName(QStringLiteral("X"),
                                             QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59))),
              QStringLiteral("D_X_0503241407"));
}

TEST_F(Files, SavingAFreshTableOfTwentyFiveRowsAfterThreeMeasurements) {
    const QLocale previous;
    // The Czech locale is set only around SaveData, so the saved numbers carry a decimal comma;
    // the old default is put back after the save.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // RepeatCount 0 gives the fresh table 25 rows, as the next assertion checks.
    state.repeat.RepeatCount = 0;
    screen->Open();
    ASSERT_EQ(table().RowCount(), 25);
    RunThree();
    ASSERT_EQ(starts.size(), 3u);

    const QString folder = path(QStringLiteral("O_DATA"));
    // The fake save dialog answers with a name without extension, and the table is written to
    // serie.CSV.
    dialogs.expectFile(Kind::SaveFile, folder + QStringLiteral("/serie"));
    screen->SaveData();
    QLocale::setDefault(previous);
    ASSERT_EQ(dialogs.seen.size(), 1u);
    const FileRequest& request = dialogs.seen[0].file;
    EXPECT_EQ(request.title, QStringLiteral("Uložení dat do souboru"));
    EXPECT_EQ(request.folder, folder);
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "O_DATA is made when missing";
    EXPECT_EQ(request.proposedName,
              QStringLiteral("D_Tc-99m_") + clock.now().toString(QStringLiteral("ddMMyyHHmm")));

    // Three measured rows, their times from the virtual clock's start 14.03.2026 09:30:00, then
    // the 22 empty rows of the fresh table.
    const QByteArray saved = ReadBytes(folder + QStringLiteral("/serie.CSV"));
    Reference::Expect(saved, QStringLiteral("repeat_saved_table.CSV"));
    // Row 1's count of 20 is the window rate 10 times the 2 s count.
    EXPECT_TRUE(saved.startsWith("1;14.03.2026 09:30:00;20;27;2,0\r\n2;14.03.2026 09:30:03;"));
    EXPECT_EQ(state.repeat.RepeatNumber, 0) << "saving does not touch the numbering";
}

TEST_F(Files, ASavedTableThatReachedItsLastRowEndsWithTheEmptySpareRow) {
    state.repeat.RepeatCount = 0;
    screen->Open();
    // A table of 2 rows grows to 4 with three counts: three measured rows and one empty spare row,
    // saved as four lines, the last one ;;;;.
    table().Setup(2);
    RunThree();
    ASSERT_EQ(table().RowCount(), 4);
    dialogs.expectFile(Kind::SaveFile, path(QStringLiteral("full.csv")));
    screen->SaveData();
    const QByteArray bytes = ReadBytes(path(QStringLiteral("full.csv")));
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_TRUE(bytes.endsWith("\r\n;;;;\r\n"));
}

TEST_F(Files, AnExistingFileIsReplacedOnlyAfterYesAndACancelWritesNothing) {
    screen->Open();
    const QString target = path(QStringLiteral("old.CSV"));
    WriteBytes(QStringLiteral("old.CSV"), "keep\r\n");

    // The answer No to the overwrite question leaves the old file untouched.
    dialogs.expectFile(Kind::SaveFile, target)
        .expectQuestion(false, QStringLiteral("Soubor s tímto jménem již existuje. Chcete jej "
                                              "přepsat ?"));
    screen->SaveData();
    EXPECT_EQ(ReadBytes(target), QByteArray("keep\r\n"));
    EXPECT_EQ(dialogs.seen.back().kind, Kind::Question);

    // An empty name is a cancelled dialog: nothing is written, and no question is asked.
    dialogs.expectFile(Kind::SaveFile, QString());
    screen->SaveData();
    EXPECT_EQ(ReadBytes(target), QByteArray("keep\r\n"));

    // old without extension resolves to the existing old.CSV. After Yes it holds numbered empty
    // rows.
    dialogs.expectFile(Kind::SaveFile, path(QStringLiteral("old"))).expectQuestion(true);
    screen->SaveData();
    EXPECT_TRUE(ReadBytes(target).startsWith("1;;;;\r\n2;;;;\r\n"));
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(Files, ATableThatCannotBeWrittenIsReportedInCzech) {
    screen->Open();
    // Missing folders are not made for a chosen path, and the failure is reported.
    dialogs.expectFile(Kind::SaveFile, path(QStringLiteral("missing/folder/t.CSV")))
        .expectMessage(QStringLiteral("se nepodařilo uložit"));
    screen->SaveData();
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing/folder/t.CSV"))));
}

TEST_F(Files, LoadingALongerFileShowsTheRowsThatFitAndNumbersOnAfterThem) {
    state.repeat.RepeatCount = 0;
    screen->Open();
    QByteArray bytes;
    // Thirty lines, each n;time;10n;11n;1,5.
    for (int n = 1; n <= 30; ++n)
        bytes += QByteArray::number(n) + ";01.02.2025 10:00:00;" + QByteArray::number(n * 10) +
                 ";" + QByteArray::number(n * 11) + ";1,5\r\n";
    // A count without values and a numbered row without a count, as the screen saves them.
    bytes.replace("2;01.02.2025 10:00:00;20;22;1,5", "2;01.02.2025 10:00:00;;;");
    bytes.replace("3;01.02.2025 10:00:00;30;33;1,5", "3;;;;");
    QDir().mkpath(path(QStringLiteral("O_DATA")));
    WriteBytes(QStringLiteral("O_DATA/long.CSV"), bytes);

    dialogs.expectFile(Kind::OpenFile, QString());
    // Cancelling the open dialog leaves the table and RepeatNumber unchanged.
    screen->LoadData();
    EXPECT_EQ(state.repeat.RepeatNumber, 0) << "a cancelled dialog reads nothing";
    EXPECT_TRUE(table().Cell(1, 1).isEmpty());

    dialogs.expectFile(Kind::OpenFile, path(QStringLiteral("O_DATA/long.CSV")));
    // The lines that do not fit are said, not passed over in silence.
    dialogs.expectMessage(QStringLiteral("Tabulka má 25 řádků; další řádky souboru ") +
                          QDir::toNativeSeparators(path(QStringLiteral("O_DATA/long.CSV"))) +
                          QStringLiteral(" se do ní nevešly a nebyly načteny."));
    // The first 25 lines fill the table, so row 25 holds 250, and RepeatNumber becomes 25, the
    // number of rows read.
    screen->LoadData();
    EXPECT_EQ(dialogs.seen.front().file.title, QStringLiteral("Načtení naměřených dat"));
    EXPECT_EQ(table().RowCount(), 25) << "the table is not enlarged";
    EXPECT_EQ(table().Cell(25, 2), QStringLiteral("250"));
    EXPECT_EQ(table().Cell(1, 4), QStringLiteral("1,5"));
    EXPECT_EQ(table().Cell(2, 1), QStringLiteral("01.02.2025 10:00:00"));
    EXPECT_TRUE(table().Cell(2, 2).isEmpty());
    EXPECT_EQ(table().Cell(3, 0), QStringLiteral("3"));
    EXPECT_TRUE(table().Cell(3, 1).isEmpty());
    EXPECT_EQ(state.repeat.RepeatNumber, 25);

    // Started again from Stopped, the series numbers on after the rows read.
    state.repeat.RepeatState = RepeatSettings::Stopped;
    state.repeat.RepeatCountTime = 1;
    mca.windowRates = {1};
    mca.onSend = [this](const QString& name) {
        if (name == QStringLiteral("CST"))
            screen->StopMeasurement();
    };
    // The next count is numbered 26, and the table gains that row plus a spare one.
    screen->StartMeasurement();
    EXPECT_EQ(table().Cell(26, 0), QStringLiteral("26"));
    EXPECT_EQ(table().RowCount(), 27);
}

// A file that is not a table of this screen loads nothing, and its first bad line is named: any
// line that is not number;time;number;number;number with finite numbers in range.
TEST_F(Files, AFileThatIsNotATableLoadsNothingAndNamesItsFirstBadLine) {
    const QByteArray good = "1;01.02.2025 10:00:00;10;11;1,5\r\n";
    // A byte pattern with no table line in it.
    QByteArray binary(300, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 37 + 11) % 256);
    const struct {
        const char* what;
        QByteArray content;
        // The 1-based number of the line the error must name.
        int badLine;
    } cases[] = {
        {"random bytes", binary, 1},
        {"1e308 counts", "1;01.02.2025 10:00:00;1e308;11;1,5\r\n", 1},
        {"NaN live time", good + "2;01.02.2025 10:00:00;10;11;NaN\r\n", 2},
        {"inf live time", good + good + "3;01.02.2025 10:00:00;10;11;inf\r\n", 3},
        {"negative counts", "1;01.02.2025 10:00:00;-5;11;1,5\r\n", 1},
        {"counts beyond a long", "1;01.02.2025 10:00:00;2147483648;11;1,5\r\n", 1},
        {"live time beyond any count", "1;01.02.2025 10:00:00;5;11;40000,0\r\n", 1},
        {"a sixth field", "1;01.02.2025 10:00:00;10;11;1,5;x\r\n", 1},
        {"four fields", good + "2;short;1;1\r\n", 2},
        {"number 0", "0;01.02.2025 10:00:00;10;11;1,5\r\n", 1},
        {"number past the last row", "20001;;;;\r\n", 1},
        {"no such day", "1;32.01.2025 10:00:00;10;11;1,5\r\n", 1},
        {"a blank line", good + "\r\n" + good, 2},
        {"a line longer than any table line", good + QByteArray(100000, '1') + "\r\n", 2},
        {"a bad line after good ones", good + good + good + good + good + good + "x\r\n", 7},
    };
    QDir().mkpath(path(QStringLiteral("O_DATA")));
    // Each case writes the same file again and reads it on its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(QStringLiteral("O_DATA/bad.CSV"), c.content);
        const RepeatFiles::TableRead read = RepeatFiles::ReadTable(path("O_DATA/bad.CSV"), 25);
        EXPECT_FALSE(read.ok);
        EXPECT_TRUE(read.rows.empty());
        EXPECT_TRUE(read.error.contains(
            QStringLiteral("není tabulka opakovaného měření: řádek %1 nemá tvar "
                           "číslo;čas;číslo;číslo;číslo (")
                .arg(c.badLine)))
            << read.error.toStdString();
        EXPECT_TRUE(read.error.endsWith(QStringLiteral("Z tabulky nebylo nic načteno.")));
        // Reading stops close to the bad line. The bound allows seven lines of 130 bytes and one
        // read of 4096 bytes, even for the case with a 100000-byte line.
        EXPECT_LE(read.bytesRead, 7 * 130 + 4096);
    }

    // Through the screen: the message, and the table and the numbering as they were.
    screen->Open();
    WriteBytes(QStringLiteral("O_DATA/bad.CSV"), good + binary);
    dialogs.expectFile(Kind::OpenFile, path(QStringLiteral("O_DATA/bad.CSV")));
    dialogs.expectMessage(QStringLiteral("řádek 2 nemá tvar číslo;čas;číslo;číslo;číslo "
                                         "(nečitelná data)"));
    screen->LoadData();
    EXPECT_TRUE(table().Cell(1, 2).isEmpty());
    EXPECT_EQ(state.repeat.RepeatNumber, 0);

    // Not a regular file, or an empty one.
    QDir().mkpath(path(QStringLiteral("O_DATA/folder.CSV")));
    // A folder with a table's name is refused as not a regular file.
    EXPECT_EQ(RepeatFiles::ReadTable(path("O_DATA/folder.CSV"), 25).error,
              QStringLiteral("Soubor %1 nelze přečíst (není to obyčejný soubor).")
                  .arg(QDir::toNativeSeparators(path("O_DATA/folder.CSV"))));
    // An empty file gives its own error.
    WriteBytes(QStringLiteral("O_DATA/empty.CSV"), QByteArray());
    EXPECT_TRUE(RepeatFiles::ReadTable(path("O_DATA/empty.CSV"), 25)
                    .error.contains(QStringLiteral("soubor je prázdný")));
}

// Whatever the size of the file, only the lines the table holds are read: memory stays flat (a
// file of 150 MB was read whole and froze the screen for 19 s).
TEST_F(Files, AHugeFileIsReadOnlyAsFarAsTheTableReaches) {
    // One hundred valid lines, more than the 25 rows the read is asked for.
    QByteArray lines;
    for (int n = 1; n <= 100; ++n)
        lines += QByteArray::number(n) + ";01.02.2025 10:00:00;10;11;1,5\r\n";
    const struct {
        const char* what;
        QByteArray head;
        bool ok;
    } cases[] = {{"valid lines, then 2 GB", lines, true},
                 {"one line of 2 GB", QByteArray(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(path(QStringLiteral("huge.CSV")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // With no head, 1; begins a line that the zeros then continue to the end of the file.
        file.write(c.head.isEmpty() ? QByteArray("1;") : c.head);
        // resize to 2 GiB makes a sparse file, so the test needs no 2 GiB of disk.
        ASSERT_TRUE(file.resize(qint64(2) << 30)); // sparse: the rest reads as zeros
        file.close();
        const RepeatFiles::TableRead read = RepeatFiles::ReadTable(path("huge.CSV"), 25);
        EXPECT_EQ(read.ok, c.ok) << read.error.toStdString();
        // A valid head yields 25 rows, and more is set because lines remain. The endless line
        // yields none.
        EXPECT_EQ(read.rows.size(), c.ok ? 25u : 0u);
        EXPECT_EQ(read.more, c.ok);
        // Whether the read succeeds or fails, at most 25 lines of the maximum length with their CR
        // LF, plus one 4096-byte read, are taken.
        EXPECT_LE(read.bytesRead, 25 * (RepeatFiles::MaxTableLineLength + 2) + 4096);
    }
}

TEST_F(Files, ClearingAsksFirstThenSetsUpTheTableAndDeletesTheLog) {
    screen->Open();
    RunThree();
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("TEMP.CSV"))));
    EXPECT_EQ(LogLines().size(), 3);

    // The answer No keeps the rows and TEMP.CSV.
    dialogs.expectQuestion(false, QStringLiteral("Tabulka obsahuje data. Chcete je vymazat ?"));
    screen->ClearData();
    EXPECT_EQ(table().Cell(1, 2), QStringLiteral("20"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("TEMP.CSV"))));

    dialogs.expectQuestion(true);
    screen->ClearData();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("TEMP.CSV"))));
    // The new table has max(25, old RepeatCount) rows.
    EXPECT_EQ(table().RowCount(), 25) << "max(25, the old count of 3)";
    EXPECT_TRUE(table().Cell(1, 2).isEmpty());
    EXPECT_EQ(state.repeat.RepeatCount, 0);
    EXPECT_EQ(state.repeat.RepeatNumber, 0);
    EXPECT_EQ(state.repeat.RepeatState, RepeatSettings::Idle);

    // Nothing has been counted since the clear, so it runs without a question.
    screen->ClearData(); // nothing counted since: no question
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(Files, TheLogKeepsEveryCountAcrossSeriesAndAFailedAppendIsReported) {
    screen->Open();
    RunThree();
    starts.clear();
    RunThree();
    EXPECT_EQ(LogLines().size(), 6) << "TEMP.CSV runs across series until it is cleared";

    QFile::remove(path(QStringLiteral("TEMP.CSV")));
    // A folder at TEMP.CSV makes every append fail. Each failure reaches the status line, and the
    // counts go on.
    QDir().mkpath(path(QStringLiteral("TEMP.CSV"))); // cannot be written
    starts.clear();
    RunThree();
    ASSERT_FALSE(status.messages.empty());
    EXPECT_TRUE(status.messages.back().startsWith(QStringLiteral("Zápis do souboru TEMP.CSV")));
    // Row 3's count of 60 is rate 30 times 2 s.
    EXPECT_EQ(table().Cell(3, 2), QStringLiteral("60")) << "the series went on";
}

// A write of TEMP.CSV that fails (here: the file may not grow, as on a full disk, and the line
// fits only in part) leaves the file exactly as it was and says why in Czech; the next line
// starts on a line of its own, also after a line cut off by a crash.
TEST_F(Files, AFailedAppendLeavesTheLogAsItWasAndTheNextLineStartsOnItsOwn) {
    const QString log = path(QStringLiteral("TEMP.CSV"));
    const QByteArray first = "1;13.12.2026 06:56:58;2415;3418;1,0\r\n";
    WriteBytes(QStringLiteral("TEMP.CSV"), first);
    QString error;
    bool appended = true;
    {
        // The cap lets only 12 more bytes in, fewer than the 37 of the line with its CR LF, so the
        // append must fail and leave the file as it was.
        FileSizeLimit full(first.size() + 12);
        appended = RepeatFiles::AppendLine(
            log, QStringLiteral("2;13.12.2026 06:57:08;2415;3418;1,0"), &error);
    }
    EXPECT_FALSE(appended);
    EXPECT_EQ(error, QStringLiteral("soubor je příliš velký"));
    EXPECT_EQ(ReadBytes(log), first);
    ASSERT_TRUE(
        RepeatFiles::AppendLine(log, QStringLiteral("3;13.12.2026 06:57:18;2415;3418;1,0")));
    EXPECT_EQ(ReadBytes(log), first + "3;13.12.2026 06:57:18;2415;3418;1,0\r\n");

    // The log ends in a cut line without CR LF. The next append ends that line first, then adds
    // its own.
    WriteBytes(QStringLiteral("TEMP.CSV"), first + "2;13.12.3");
    ASSERT_TRUE(RepeatFiles::AppendLine(log, QStringLiteral("3;x")));
    EXPECT_EQ(ReadBytes(log), first + "2;13.12.3\r\n3;x\r\n");

    // A log that could not even be begun is not left behind empty.
    QFile::remove(log);
    {
        // With a cap of 5 bytes and no file yet, the failed first append must not leave an empty
        // file.
        FileSizeLimit full(5);
        EXPECT_FALSE(RepeatFiles::AppendLine(log, QStringLiteral("1;13.12.2026 06:56:58;1;1;1,0")));
    }
    EXPECT_FALSE(QFile::exists(log));
}

// The same during a series: every count that could be logged is a whole line, each that could
// not is reported on the status line with its reason, and the series goes on.
TEST_F(Files, ASeriesOnAFullDiskLogsWholeLinesAndNamesTheReason) {
    screen->Open();
    // An optional, so the cap can be set and lifted inside the callback during the series.
    std::optional<FileSizeLimit> full;
    mca.windowRates = {10, 20, 30, 40};
    Type(QStringLiteral("2"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"));
    int counts = 0;
    mca.onSend = [&](const QString& name) {
        if (name != QStringLiteral("CST"))
            return;
        if (++counts == 2)
            full.emplace(QFileInfo(path(QStringLiteral("TEMP.CSV"))).size() + 20);
        if (counts == 4) {
            full.reset();
            screen->StopMeasurement();
        }
    };
    screen->StartMeasurement();
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1;")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("4;")));
    EXPECT_TRUE(ReadBytes(path(QStringLiteral("TEMP.CSV"))).endsWith("\r\n"));
    const QString failed =
        QStringLiteral("Zápis do souboru TEMP.CSV se nezdařil ! (soubor je příliš velký)");
    // The two refused lines give two status messages with the reason.
    EXPECT_EQ(std::count(status.messages.begin(), status.messages.end(), failed), 2);
    EXPECT_EQ(table().Cell(3, 2), QStringLiteral("60")) << "the series went on";
}

// A real full file system: TEMP.CSV on a small tmpfs filled up, so that a line fits only in part
// (tmpfs gives whole pages).
TEST_F(Files, OnAFullFileSystemTheLogKeepsWholeLines) {
    // Run by NamespaceScript with the folder as $1 and a program taking append-log as $2, which
    // prints appended or failed. Exit 77 means the mount could not be made. The file starts with
    // 4052 bytes; dd fills all free space, so appends 1 to 4 can use only the rest of the file's
    // last page. Removing fill frees space for append 5.
    const char* script = R"sh(
        mount -t tmpfs -o size=64k tmpfs "$1" 2>/dev/null || exit 77
        head -c 4050 /dev/zero | tr '\0' 'x' > "$1/TEMP.CSV"
        printf '\r\n' >> "$1/TEMP.CSV"
        dd if=/dev/zero of="$1/fill" bs=4096 2>/dev/null
        for n in 1 2 3 4; do "$2" append-log "$1/TEMP.CSV" "$n;13.12.2026 06:57:08;2415;3418;1,0"; done
        rm "$1/fill"
        "$2" append-log "$1/TEMP.CSV" "5;13.12.2026 06:58:08;2415;3418;1,0"
        tail -c +4053 "$1/TEMP.CSV" | od -c | head -20
        echo "size=$(stat -c %s "$1/TEMP.CSV")"
    )sh";
    const NamespaceScript run = NamespaceScript::Run(script, dir.path());
    // Skipped where the script cannot run, for example without mount rights.
    if (!run.ran)
        GTEST_SKIP() << run.skipReason.toStdString();
    const QString& out = run.out;
    SCOPED_TRACE(out.toStdString());
    // 4052 bytes, then one line of 37 fits the page; the next one does not.
    EXPECT_TRUE(out.startsWith(QStringLiteral("appended\nfailed: na disku není volné místo\n"
                                              "failed: na disku není volné místo\n"
                                              "failed: na disku není volné místo\nappended\n")));
    // 4052 + 37 = 4089 fits the 4096-byte page, and 4052 + 2 × 37 = 4126 is the size after the
    // fifth line.
    EXPECT_TRUE(out.contains(QStringLiteral("size=%1\n").arg(4052 + 2 * 37)));
}

} // namespace
