/*
 * Starts the demonstration build through the shell fixture and checks it end to end. A missing
 * MCA.CFG must be reported once, then followed by a single modeless warning. After start-up the
 * state, the data files and the first screen are in place. Buttons of screens hidden at start
 * exist only once their subsystem is asked for. A login through a replaced dialog then opens the
 * service screen with live controls.
 */
#include "ShellFixture.h"

#include "app/Subsystems.h"
#include "shell/ui/MainWindow.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

TEST(Program, DemonstrationBuildStartsWithEverySubsystemInPlace) {
    ShellFixture f(1, true);
    f.writeNuclides();
    f.writeUsers({"Správce", "1111"});

    // No MCA.CFG yet: reported once, then the warning.
    f.dialogs->expectMessage("MCA.CFG").expect(FakeDialogs::Kind::Modeless, 1, "MCA- 1");
    f.app->StartUp();
    EXPECT_TRUE(f.dialogs->allAnswered());

    const AppState& s = f.app->state();
    EXPECT_EQ(s.MethodNames.size(), 14);
    EXPECT_EQ(s.MethodNames[0], QStringLiteral("?"));
    EXPECT_NE(s.MethodNames[1], QStringLiteral("?"));
    EXPECT_EQ(s.mca.Fwhm, 50);
    EXPECT_NE(s.instrument.McaConnected,
              0); // the demonstration build counts every command as answered
    for (const char* file : {"kit.mdb", "Results.mdb", "MCA.CFG", "SPEKTRA"})
        EXPECT_TRUE(QFileInfo::exists(f.folder.path() + u'/' + QLatin1String(file))) << file;

    MainWindow& w = f.app->mainWindow();
    EXPECT_NE(w.findChild<QTableView*>(QStringLiteral("Grid")), nullptr);
    // The first screen is built at start, the screens hidden at start when first needed.
    for (Command command : {Command::KitStartOrNew, Command::KitSelect})
        EXPECT_NE(w.commandButton(command), nullptr) << Commands::Index(command);
    // Not built yet: the subsystem calls that follow create the hidden screens, and only after
    // them does this button exist.
    EXPECT_EQ(w.commandButton(Command::ControlStart), nullptr);
    f.subsystems().measurement();
    f.subsystems().service();
    f.subsystems().results();
    f.subsystems().repeat();
    for (Command command : {Command::KitStartOrNew, Command::KitSelect, Command::MeasurementCancel,
                            Command::MeasurementStart, Command::ControlStart, Command::ControlStop,
                            Command::SpectrumExport, Command::InfoHw})
        EXPECT_NE(w.commandButton(command), nullptr) << Commands::Index(command);
    auto* nuclides = w.findChild<QComboBox*>(QStringLiteral("Combo2"));
    ASSERT_NE(nuclides, nullptr);
    EXPECT_EQ(nuclides->count(), 2);

    // Logged in, the service screen opens with its buttons live.
    f.app->hooks().RunLoginDialog = [] { return 0; };
    w.commandButton(Command::Login)->click();
    w.commandButton(Command::ServiceMca)->click();
    EXPECT_TRUE(w.panel(MainWindow::Panel::Graf_P)->isVisible());
    EXPECT_TRUE(w.commandButton(Command::ControlStart)->isEnabled());
}
