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
    for (int index = 0; index <= 24; ++index) {
        const bool expected = index == 10 || index == 18;
        EXPECT_EQ(AccessRights::Allowed(shell, index, QStringLiteral("Start")), expected) << index;
    }
    EXPECT_FALSE(AccessRights::LoggedIn(shell));
}

TEST(AccessGate, EveryRightsCharacterGuardsItsCommands) {
    // index, caption of button 3, guarding position (0 = none)
    const struct {
        int index;
        const char* caption;
        int position;
    } guarded[] = {
        {3, "Start", 1}, {3, "Nový", 2}, {3, "Storno", 2}, {4, "", 2},  {5, "", 2},
        {6, "", 2},      {2, "", 3},     {14, "", 4},      {17, "", 4},
    };
    for (const auto& g : guarded)
        EXPECT_EQ(AccessRights::GuardPosition(g.index, QString::fromUtf8(g.caption)), g.position)
            << g.index << " " << g.caption;
    for (int index : {0, 7, 8, 9, 10, 11, 12, 15, 16, 18, 19, 20, 21, 22, 23, 24})
        EXPECT_EQ(AccessRights::GuardPosition(index, QStringLiteral("Start")), 0) << index;

    for (int position = 1; position <= 4; ++position) {
        QString rights = QStringLiteral("1111");
        rights[position - 1] = u'0';
        const ShellState shell = LoggedInWith(rights);
        for (const auto& g : guarded) {
            const bool expected = g.position != position;
            EXPECT_EQ(AccessRights::Allowed(shell, g.index, QString::fromUtf8(g.caption)), expected)
                << rights.toStdString() << " index " << g.index << " " << g.caption;
        }
        for (int index : {0, 7, 8, 9, 11, 12, 15, 16, 19, 20, 21, 22, 23, 24})
            EXPECT_TRUE(AccessRights::Allowed(shell, index, QStringLiteral("Start")));
    }
}

TEST(AccessGate, ShortRightsLineAllowsTheRest) {
    const ShellState shell = LoggedInWith(QStringLiteral("1   "));
    for (int index : {2, 3, 4, 5, 6, 14, 17})
        EXPECT_TRUE(AccessRights::Allowed(shell, index, QStringLiteral("Nový"))) << index;
}

TEST(AccessGate, MasksOfTheWorkersExamples) {
    const ShellState kitsOnly = LoggedInWith(QStringLiteral("0111"));
    EXPECT_FALSE(AccessRights::Allowed(kitsOnly, 3, QStringLiteral("Start")));
    EXPECT_TRUE(AccessRights::Allowed(kitsOnly, 3, QStringLiteral("Nový")));
    const ShellState measureOnly = LoggedInWith(QStringLiteral("1011"));
    EXPECT_TRUE(AccessRights::Allowed(measureOnly, 3, QStringLiteral("Start")));
    for (int index : {4, 5, 6})
        EXPECT_FALSE(AccessRights::Allowed(measureOnly, index, QString()));
    EXPECT_FALSE(AccessRights::Allowed(measureOnly, 3, QStringLiteral("Nový")));
}
