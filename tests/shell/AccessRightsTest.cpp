#include "shell/AccessRights.h"

#include <gtest/gtest.h>

namespace {
ShellState LoggedInWith(const QString& rights) {
    ShellState shell;
    shell.Users = {{QStringLiteral("A"), QStringLiteral("1111")}, {QStringLiteral("B"), rights}};
    shell.CurrentUserIndex = 2;
    return shell;
}
} // namespace

TEST(AccessGate, NobodyLoggedInMayOnlyUseHelpAndLogin) {
    ShellState shell;
    shell.Users = {{QStringLiteral("A"), QStringLiteral("1111")}};
    for (Command command : Commands::All) {
        const bool expected = command == Command::Help || command == Command::Login;
        EXPECT_EQ(AccessRights::Allowed(shell, command, QStringLiteral("Start")), expected)
            << Commands::Index(command);
    }
    EXPECT_FALSE(AccessRights::LoggedIn(shell));
}

TEST(AccessGate, EveryRightsCharacterGuardsItsCommands) {
    // command, caption of the kit register's "Start"/"Nový", guarding position (0 = none)
    const struct {
        Command command;
        const char* caption;
        int position;
    } guarded[] = {
        {Command::KitStartOrNew, "Start", 1},
        {Command::KitStartOrNew, "Nový", 2},
        {Command::KitStartOrNew, "Storno", 2},
        {Command::KitSave, "", 2},
        {Command::KitChange, "", 2},
        {Command::KitDelete, "", 2},
        {Command::ServiceMca, "", 3},
        {Command::Calibration, "", 4},
        {Command::InfoHw, "", 4},
    };
    for (const auto& g : guarded)
        EXPECT_EQ(AccessRights::GuardPosition(g.command, QString::fromUtf8(g.caption)), g.position)
            << Commands::Index(g.command) << " " << g.caption;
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
        EXPECT_EQ(AccessRights::GuardPosition(command, QStringLiteral("Start")), 0)
            << Commands::Index(command);
    for (Command command : {Command::Help, Command::Login})
        EXPECT_EQ(AccessRights::GuardPosition(command, QStringLiteral("Start")), 0)
            << Commands::Index(command);

    for (int position = 1; position <= 4; ++position) {
        QString rights = QStringLiteral("1111");
        rights[position - 1] = u'0';
        const ShellState shell = LoggedInWith(rights);
        for (const auto& g : guarded) {
            const bool expected = g.position != position;
            EXPECT_EQ(AccessRights::Allowed(shell, g.command, QString::fromUtf8(g.caption)),
                      expected)
                << rights.toStdString() << " index " << Commands::Index(g.command) << " "
                << g.caption;
        }
        for (Command command : unguarded)
            EXPECT_TRUE(AccessRights::Allowed(shell, command, QStringLiteral("Start")));
    }
}

TEST(AccessGate, ShortRightsLineAllowsTheRest) {
    const ShellState shell = LoggedInWith(QStringLiteral("1   "));
    for (Command command :
         {Command::ServiceMca, Command::KitStartOrNew, Command::KitSave, Command::KitChange,
          Command::KitDelete, Command::Calibration, Command::InfoHw})
        EXPECT_TRUE(AccessRights::Allowed(shell, command, QStringLiteral("Nový")))
            << Commands::Index(command);
}

TEST(AccessGate, MasksOfTheWorkersExamples) {
    const ShellState kitsOnly = LoggedInWith(QStringLiteral("0111"));
    EXPECT_FALSE(AccessRights::Allowed(kitsOnly, Command::KitStartOrNew, QStringLiteral("Start")));
    EXPECT_TRUE(AccessRights::Allowed(kitsOnly, Command::KitStartOrNew, QStringLiteral("Nový")));
    const ShellState measureOnly = LoggedInWith(QStringLiteral("1011"));
    EXPECT_TRUE(
        AccessRights::Allowed(measureOnly, Command::KitStartOrNew, QStringLiteral("Start")));
    for (Command command : {Command::KitSave, Command::KitChange, Command::KitDelete})
        EXPECT_FALSE(AccessRights::Allowed(measureOnly, command, QString()));
    EXPECT_FALSE(
        AccessRights::Allowed(measureOnly, Command::KitStartOrNew, QStringLiteral("Nový")));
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
        EXPECT_NE(Commands::Index(command), 1);
        EXPECT_NE(Commands::Index(command), 13);
        previous = Commands::Index(command);
    }
    EXPECT_EQ(previous, 24);
}
