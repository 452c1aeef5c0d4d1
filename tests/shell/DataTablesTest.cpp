/*
 * Tests for ReadUserTable and ReadNuclideTable. Each test writes a text file through ShellFixture,
 * reads it back, and checks the parsed rows and the problem text. Users come as line pairs of name
 * and rights, with rights padded or cut to four characters. Nuclides come as four-line records of
 * code, name, low energy and high energy. A damaged file keeps what was read before the fault and
 * names the file in the problem text.
 */
#include "ShellFixture.h"

#include "shell/DataTables.h"

#include <gtest/gtest.h>

using DataTables::ReadNuclideTable;
using DataTables::ReadUserTable;

TEST(UserTable, ReadsPairsAndPadsRights) {
    ShellFixture f;
    // Rights "10" is padded to "10  " and "011101" is cut to "0111", so every rights string ends
    // up four characters long.
    f.writeUsers({"Novák", "10", "Dvořáková", "1111", "Svoboda", "011101"});
    const auto table = ReadUserTable(f.path("uzivatel.txt"));
    ASSERT_EQ(table.users.size(), 3u);
    EXPECT_EQ(table.users[0].Name, QStringLiteral("Novák"));
    EXPECT_EQ(table.users[0].Rights, QStringLiteral("10  "));
    EXPECT_EQ(table.users[1].Name, QStringLiteral("Dvořáková"));
    EXPECT_EQ(table.users[2].Rights, QStringLiteral("0111"));
    EXPECT_TRUE(table.problem.isEmpty());
}

TEST(UserTable, OnePairAndLoneCarriageReturns) {
    ShellFixture f;
    // Three lines give only one user, so the leading line is not read as a name. The lines end in
    // lone carriage returns, and the reader must still split on them.
    f.writeFile("uzivatel.txt", {"hlavička", "Jan", "1"}, "\r");
    const auto table = ReadUserTable(f.path("uzivatel.txt"));
    ASSERT_EQ(table.users.size(), 1u);
    EXPECT_EQ(table.users[0].Rights, QStringLiteral("1   "));
}

TEST(UserTable, AbsentFileMeansNoUsersAndNoMessage) {
    ShellFixture f;
    // No file is written here, and a missing user table is not an error.
    const auto table = ReadUserTable(f.path("uzivatel.txt"));
    EXPECT_FALSE(table.present);
    EXPECT_TRUE(table.users.empty());
    EXPECT_TRUE(table.problem.isEmpty());
}

TEST(UserTable, HalfPairAndTooManyUsersAreReportedAndCut) {
    ShellFixture f;
    // The trailing "B" has no rights line, so only "A" is kept and the problem names the file.
    f.writeUsers({"A", "1111", "B"});
    auto table = ReadUserTable(f.path("uzivatel.txt"));
    EXPECT_EQ(table.users.size(), 1u);
    EXPECT_TRUE(table.problem.contains("uzivatel.txt"));

    QStringList many;
    // Twelve pairs are written, and the reader keeps only U1 to U10.
    for (int i = 1; i <= 12; ++i)
        many << QStringLiteral("U%1").arg(i) << "1111";
    f.writeUsers(many);
    table = ReadUserTable(f.path("uzivatel.txt"));
    EXPECT_EQ(table.users.size(), 10u);
    EXPECT_EQ(table.users.back().Name, QStringLiteral("U10"));
    EXPECT_TRUE(table.problem.contains("uzivatel.txt"));
}

TEST(NuclideTable, CommaAndPointGiveTheSameWindow) {
    ShellFixture f;
    // Both "126,5" and "126.5" read as 126.5, so a decimal comma and a decimal point are
    // equivalent. The code line of the second record is "2.5".
    f.writeFile("NUKLIDY.DAT", {"1", "Tc-99m", "126,5", "154,5", "2.5", "I-131", "328.5", "401.5"});
    const auto table = ReadNuclideTable(f.path("NUKLIDY.DAT"));
    ASSERT_EQ(table.nuclides.size(), 2u);
    EXPECT_FLOAT_EQ(table.nuclides[0].EnergyLow, 126.5f);
    EXPECT_FLOAT_EQ(table.nuclides[0].EnergyHigh, 154.5f);
    EXPECT_FLOAT_EQ(table.nuclides[1].EnergyLow, 328.5f);
    EXPECT_EQ(table.nuclides[1].Code, 2); // 2.5 rounds half to even
    EXPECT_EQ(table.nuclides[1].Name, QStringLiteral("I-131"));
    EXPECT_TRUE(table.problem.isEmpty());
}

TEST(NuclideTable, BadFilesNameTheFileAndKeepWhatWasRead) {
    ShellFixture f;
    // Unlike the user table, a missing nuclide file is reported.
    auto table = ReadNuclideTable(f.path("NUKLIDY.DAT"));
    EXPECT_TRUE(table.nuclides.empty());
    EXPECT_TRUE(table.problem.contains("NUKLIDY.DAT"));

    // The second record stops after its name, so one nuclide is kept and the fault is still
    // reported.
    f.writeFile("NUKLIDY.DAT", {"1", "Tc-99m", "126", "154", "2", "I-131"});
    table = ReadNuclideTable(f.path("NUKLIDY.DAT"));
    EXPECT_EQ(table.nuclides.size(), 1u);
    EXPECT_TRUE(table.problem.contains("NUKLIDY.DAT"));

    QStringList many;
    // This writes 101 records with energies 1 and 2. The reader keeps 100 and mentions that limit
    // in the problem text.
    for (int i = 1; i <= 101; ++i)
        many << QString::number(i) << QStringLiteral("N%1").arg(i) << "1"
             << "2";
    f.writeFile("NUKLIDY.DAT", many);
    table = ReadNuclideTable(f.path("NUKLIDY.DAT"));
    EXPECT_EQ(table.nuclides.size(), 100u);
    EXPECT_TRUE(table.problem.contains("100"));
}

TEST(NuclideTable, SampleDataOfTheProgramFolderReads) {
    // The data files shipped in the program folder must read without a problem and contain a
    // Cs-137 window enclosing 661.59.
    const auto table = ReadNuclideTable(QStringLiteral(TAVORIN_PROGRAM_DIR "/NUKLIDY.DAT"));
    EXPECT_TRUE(table.problem.isEmpty()) << table.problem.toStdString();
    bool cs137 = false;
    for (const auto& n : table.nuclides)
        cs137 |=
            n.Name == QStringLiteral("Cs-137") && n.EnergyLow < 661.59f && n.EnergyHigh > 661.59f;
    EXPECT_TRUE(cs137);
    const auto users = ReadUserTable(QStringLiteral(TAVORIN_PROGRAM_DIR "/uzivatel.txt"));
    EXPECT_GE(users.users.size(), 3u);
    EXPECT_TRUE(users.problem.isEmpty());
}
