// OPAK.CFG, the saved tables and TEMP.CSV.

#include "Reference.h"
#include "RepeatFixture.h"

#include <QDir>
#include <QLocale>

namespace {

using Kind = FakeDialogs::Kind;

class Files : public RepeatFixture {
protected:
    void WriteBytes(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadBytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Three measurements of 2 s (window rates 10, 20, 30 counts per second), wait 0.
    void RunThree() {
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
    dialogs.expectMessage(QStringLiteral("Nastala chyba při čtení souboru OPAK.CFG."));
    ReadRepeatConfig(services);
    EXPECT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(state.repeat.RepeatCount, 100);

    state.repeat.RepeatNuclide = 3;
    WriteBytes(QStringLiteral("OPAK.CFG"), "[Cas mereni]\r\n 15 \r\n[Cas cekani]\r\n 2 \r\n");
    dialogs.expectMessage(QStringLiteral("OPAK.CFG"));
    ReadRepeatConfig(services);
    EXPECT_EQ(state.repeat.RepeatCountTime, 15);
    EXPECT_EQ(state.repeat.RepeatWait[0], 2);
    EXPECT_EQ(state.repeat.RepeatNuclide, 3) << "values after the failure keep theirs";
}

TEST_F(Files, AFailedWriteOfTheSettingsIsReportedAndTheSeriesStillRuns) {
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
    EXPECT_EQ(RepeatScreen::ProposedFileName(QStringLiteral("X"),
                                             QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59))),
              QStringLiteral("D_X_0503241407"));
}

TEST_F(Files, SavingAFreshTableOfTwentyFiveRowsAfterThreeMeasurements) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    state.repeat.RepeatCount = 0;
    screen->Open();
    ASSERT_EQ(table().RowCount(), 25);
    RunThree();
    ASSERT_EQ(starts.size(), 3u);

    const QString folder = path(QStringLiteral("O_DATA"));
    dialogs.expectFile(Kind::SaveFile, folder + QStringLiteral("/serie"));
    screen->SaveData();
    QLocale::setDefault(previous);
    ASSERT_EQ(dialogs.seen.size(), 1u);
    const FileDialogSpec& spec = dialogs.seen[0].file;
    EXPECT_EQ(spec.title, QStringLiteral("Uložení dat do souboru"));
    EXPECT_EQ(spec.folder, folder);
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "O_DATA is made when missing";
    EXPECT_EQ(spec.proposedName,
              QStringLiteral("D_Tc-99m_") + clock.now().toString(QStringLiteral("ddMMyyHHmm")));

    // Three measured rows, their times from the virtual clock's start 14.03.2026 09:30:00, then
    // the 22 empty rows of the fresh table.
    const QByteArray saved = ReadBytes(folder + QStringLiteral("/serie.CSV"));
    Reference::Expect(saved, QStringLiteral("repeat_saved_table.CSV"));
    EXPECT_TRUE(saved.startsWith("1;14.03.2026 09:30:00;20;27;2,0\r\n2;14.03.2026 09:30:03;"));
    EXPECT_EQ(state.repeat.RepeatNumber, 0) << "saving does not touch the numbering";
}

TEST_F(Files, ASavedTableThatReachedItsLastRowEndsWithTheEmptySpareRow) {
    state.repeat.RepeatCount = 0;
    screen->Open();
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

    dialogs.expectFile(Kind::SaveFile, target)
        .expectQuestion(false, QStringLiteral("Soubor s tímto jménem již existuje. Chcete jej "
                                              "přepsat ?"));
    screen->SaveData();
    EXPECT_EQ(ReadBytes(target), QByteArray("keep\r\n"));
    EXPECT_EQ(dialogs.seen.back().kind, Kind::Question);

    dialogs.expectFile(Kind::SaveFile, QString());
    screen->SaveData();
    EXPECT_EQ(ReadBytes(target), QByteArray("keep\r\n"));

    dialogs.expectFile(Kind::SaveFile, path(QStringLiteral("old"))).expectQuestion(true);
    screen->SaveData();
    EXPECT_TRUE(ReadBytes(target).startsWith("1;;;;\r\n2;;;;\r\n"));
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(Files, ATableThatCannotBeWrittenIsReportedInCzech) {
    screen->Open();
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
    for (int n = 1; n <= 30; ++n)
        bytes += QByteArray::number(n) + ";01.02.2025 10:00:00;" + QByteArray::number(n * 10) +
                 ";" + QByteArray::number(n * 11) + ";1,5;extra\r\n";
    bytes.replace("2;01.02.2025 10:00:00;20;22;1,5;extra", "2;short");
    QDir().mkpath(path(QStringLiteral("O_DATA")));
    WriteBytes(QStringLiteral("O_DATA/long.CSV"), bytes);

    dialogs.expectFile(Kind::OpenFile, QString());
    screen->LoadData();
    EXPECT_EQ(state.repeat.RepeatNumber, 0) << "a cancelled dialog reads nothing";
    EXPECT_TRUE(table().Cell(1, 1).isEmpty());

    dialogs.expectFile(Kind::OpenFile, path(QStringLiteral("O_DATA/long.CSV")));
    screen->LoadData();
    EXPECT_EQ(dialogs.seen.back().file.title, QStringLiteral("Načtení naměřených dat"));
    EXPECT_EQ(table().RowCount(), 25) << "the table is not enlarged";
    EXPECT_EQ(table().Cell(25, 2), QStringLiteral("250"));
    EXPECT_EQ(table().Cell(1, 4), QStringLiteral("1,5"));
    EXPECT_EQ(table().Cell(2, 1), QStringLiteral("short"));
    EXPECT_TRUE(table().Cell(2, 2).isEmpty());
    EXPECT_EQ(state.repeat.RepeatNumber, 25);

    // Started again from Stopped, the series numbers on after the rows read.
    state.repeat.RepeatState = RepeatSettings::Stopped;
    state.repeat.RepeatCountTime = 1;
    mca.windowRates = {1};
    mca.onSend = [this](const QString& name) {
        if (name == QStringLiteral("CST"))
            screen->StopMeasurement();
    };
    screen->StartMeasurement();
    EXPECT_EQ(table().Cell(26, 0), QStringLiteral("26"));
    EXPECT_EQ(table().RowCount(), 27);
}

TEST_F(Files, ClearingAsksFirstThenSetsUpTheTableAndDeletesTheLog) {
    screen->Open();
    RunThree();
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("TEMP.CSV"))));
    EXPECT_EQ(LogLines().size(), 3);

    dialogs.expectQuestion(false, QStringLiteral("Tabulka obsahuje data. Chcete je vymazat ?"));
    screen->ClearData();
    EXPECT_EQ(table().Cell(1, 2), QStringLiteral("20"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("TEMP.CSV"))));

    dialogs.expectQuestion(true);
    screen->ClearData();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("TEMP.CSV"))));
    EXPECT_EQ(table().RowCount(), 25) << "max(25, the old count of 3)";
    EXPECT_TRUE(table().Cell(1, 2).isEmpty());
    EXPECT_EQ(state.repeat.RepeatCount, 0);
    EXPECT_EQ(state.repeat.RepeatNumber, 0);
    EXPECT_EQ(state.repeat.RepeatState, RepeatSettings::Idle);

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
    QDir().mkpath(path(QStringLiteral("TEMP.CSV"))); // cannot be written
    starts.clear();
    RunThree();
    ASSERT_FALSE(status.messages.empty());
    EXPECT_TRUE(status.messages.back().startsWith(QStringLiteral("Zápis do souboru TEMP.CSV")));
    EXPECT_EQ(table().Cell(3, 2), QStringLiteral("60")) << "the series went on";
}

} // namespace
