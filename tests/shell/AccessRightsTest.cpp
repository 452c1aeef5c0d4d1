/*
 * Checks AccessRights on the shell's commands. With nobody logged in only Help and Login pass.
 * Once a user is logged in, each listed command is either unguarded or guarded by one position of
 * the user's rights string. The kit register's command takes a different position depending on
 * whether its button starts a measurement or edits kits. The tests turn off one position at a time
 * and expect exactly the commands guarded by it to be refused. The last test fixes the commands'
 * indices and button names.
 */
#include "shell/AccessRights.h"

#include <gtest/gtest.h>

namespace {
using AccessRights::KitButton;
// The kit button in the mode where it starts a measurement; Edit is the mode where it edits kits.
constexpr KitButton Start = KitButton::StartsMeasurement; // the register lists its kits
constexpr KitButton Edit = KitButton::EditsKits;          // "Nový" or "Storno"

// User A's "1111" is never current: CurrentUserIndex 2 with two users logs in B, whose rights the
// test passes.
ShellState LoggedInWith(const QString& rights) {
    ShellState shell;
    shell.Users = {{QStringLiteral("A"), QStringLiteral("1111")}, {QStringLiteral("B"), rights}};
    shell.CurrentUserIndex = 2;
    return shell;
}
} // namespace

TEST(AccessGate, NobodyLoggedInMayOnlyUseHelpAndLogin) {
    // A single user and a default current index: nobody is logged in.
    ShellState shell;
    shell.Users = {{QStringLiteral("A"), QStringLiteral("1111")}};
    for (Command command : Commands::All) {
        const bool expected = command == Command::Help || command == Command::Login;
        EXPECT_EQ(AccessRights::Allowed(shell, command, Start), expected)
            << Commands::Index(command);
    }
    EXPECT_FALSE(AccessRights::LoggedIn(shell));
}

// Positions count from 1, so a '0' at rights[position - 1] refuses every command guarded by that
// position.
TEST(AccessGate, EveryRightsCharacterGuardsItsCommands) {
    // command, what the kit register's "Start"/"Nový" does, guarding position (0 = none)
    const struct {
        Command command;
        KitButton kitButton;
        int position;
    } guarded[] = {
        {Command::KitStartOrNew, Start, 1}, {Command::KitStartOrNew, Edit, 2},
        {Command::KitSave, Start, 2},       {Command::KitSave, Edit, 2},
        {Command::KitChange, Edit, 2},      {Command::KitDelete, Edit, 2},
        {Command::ServiceMca, Start, 3},    {Command::Calibration, Edit, 4},
        {Command::InfoHw, Start, 4},
    };
    for (const auto& g : guarded)
        EXPECT_EQ(AccessRights::GuardPosition(g.command, g.kitButton), g.position)
            << Commands::Index(g.command) << " " << int(g.kitButton);
    const Command unguarded[] = {Command::Exit,
                                 Command::KitSelect,
                                 Command::MeasurementCancel,
                                 Command::MeasurementStart,
                                 Command::KitMeasurement,
                                 Command::ControlStart,
                                 Command::ControlStop,
                                 Command::SpectrumExport,
                                 Command::Results,
                                 Command::ResultInfo,
                                 Command::ResultSelect,
                                 Command::ResultDelete,
                                 Command::ResultPrint,
                                 Command::RepeatedMeasurement};
    for (Command command : unguarded)
        EXPECT_EQ(AccessRights::GuardPosition(command, Start), 0) << Commands::Index(command);
    for (Command command : {Command::Help, Command::Login})
        EXPECT_EQ(AccessRights::GuardPosition(command, Start), 0) << Commands::Index(command);

    for (int position = 1; position <= 4; ++position) {
        QString rights = QStringLiteral("1111");
        // For example, position 2 gives "1011", which refuses KitSave, KitChange, KitDelete and
        // the Edit form of KitStartOrNew.
        rights[position - 1] = u'0';
        const ShellState shell = LoggedInWith(rights);
        for (const auto& g : guarded) {
            const bool expected = g.position != position;
            EXPECT_EQ(AccessRights::Allowed(shell, g.command, g.kitButton), expected)
                << rights.toStdString() << " index " << Commands::Index(g.command) << " "
                << int(g.kitButton);
        }
        // No position, when turned off, refuses any of the unguarded commands.
        for (Command command : unguarded)
            EXPECT_TRUE(AccessRights::Allowed(shell, command, Start));
    }
}

TEST(AccessGate, ShortRightsLineAllowsTheRest) {
    // Positions 2..4 hold spaces and refuse nothing, so every guarded command in Edit mode is
    // allowed.
    const ShellState shell = LoggedInWith(QStringLiteral("1   "));
    for (Command command :
         {Command::ServiceMca, Command::KitStartOrNew, Command::KitSave, Command::KitChange,
          Command::KitDelete, Command::Calibration, Command::InfoHw})
        EXPECT_TRUE(AccessRights::Allowed(shell, command, Edit)) << Commands::Index(command);
}

TEST(AccessGate, MasksOfTheWorkersExamples) {
    // Turning off position 1 refuses only starting a measurement from the kit register; editing
    // kits stays allowed.
    const ShellState kitsOnly = LoggedInWith(QStringLiteral("0111"));
    EXPECT_FALSE(AccessRights::Allowed(kitsOnly, Command::KitStartOrNew, Start));
    EXPECT_TRUE(AccessRights::Allowed(kitsOnly, Command::KitStartOrNew, Edit));
    // Turning off position 2 leaves measuring allowed but refuses every kit edit, including
    // "Nový".
    const ShellState measureOnly = LoggedInWith(QStringLiteral("1011"));
    EXPECT_TRUE(AccessRights::Allowed(measureOnly, Command::KitStartOrNew, Start));
    for (Command command : {Command::KitSave, Command::KitChange, Command::KitDelete})
        EXPECT_FALSE(AccessRights::Allowed(measureOnly, command, Edit));
    EXPECT_FALSE(AccessRights::Allowed(measureOnly, Command::KitStartOrNew, Edit));
}

TEST(Commands, IndicesAndButtonNamesAreTheWindowsOwn) {
    EXPECT_EQ(Commands::Index(Command::Exit), 0);
    EXPECT_EQ(Commands::Index(Command::MeasurementStart), 9);
    EXPECT_EQ(Commands::Index(Command::Results), 19);
    EXPECT_EQ(Commands::Index(Command::RepeatedMeasurement), 24);
    EXPECT_EQ(Commands::ButtonName(Command::MeasurementStart), QStringLiteral("lvButtons_H1_9"));
    int previous = -1;
    for (Command command : Commands::All) {
        EXPECT_GT(Commands::Index(command), previous);
        // No command uses index 1 or 13, and the indices rise strictly through Commands::All and
        // end at 24.
        EXPECT_NE(Commands::Index(command), 1);
        EXPECT_NE(Commands::Index(command), 13);
        previous = Commands::Index(command);
    }
    EXPECT_EQ(previous, 24);
}
