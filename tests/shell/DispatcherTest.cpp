/*
 * Tests of MainWindow's command dispatch: the access gate that refuses commands before login or
 * outside a user's rights mask, the switching of panels, and the common ending that re-enables the
 * tool bar after a command. DispatcherFixture gives each panel command a button and a handler that
 * counts its runs. A press therefore either shows in runs or is refused with a NoRights dialog,
 * which FakeDialogs must have been told to expect. kitStartMeasures answers the gate's question of
 * whether KitStartOrNew currently measures. That answer changes whether a user with a narrow mask
 * may run it.
 */
#include "ShellFixture.h"

#include "shell/ui/MainWindow.h"

#include <QFrame>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct DispatcherFixture : ShellFixture {
    DispatcherFixture() {
        MainWindow& w = app->mainWindow();
        // Stand-ins for the panel buttons of the other screens, each command counting its runs.
        for (Command command : PanelCommands) {
            // The button only has to exist so that press() can find it through commandButton. Its
            // panel and rectangle do not matter to these tests.
            w.addCommandButton(command, w.panel(MainWindow::Panel::Hlavni), QStringLiteral("b"),
                               QString(), QRect(0, 0, 10, 10));
            // A command missing from runs has never run, which is what the tests check with
            // runs.empty() and count().
            w.setCommand(command, [this, command] { ++runs[command]; });
        }
        // The kit register as the access gate asks it: in its list, "Start" measures.
        w.setKitStartMeasures([this] { return kitStartMeasures; });
        // Exit and ServiceMca are pressed by the tests, so they get counting handlers as well.
        w.setCommand(Command::Exit, [this] { ++runs[Command::Exit]; });
        w.setCommand(Command::ServiceMca, [this] { ++runs[Command::ServiceMca]; });
        // Shown so that isVisible() on the panels reports real visibility, since it is false while
        // the window is hidden.
        w.show();
    }
    void press(Command command) {
        // The press goes through the button's click, so the access gate runs just as it does for
        // the user. The failed assertion returns only from press() and prints the command's index.
        QPushButton* b = app->mainWindow().commandButton(command);
        ASSERT_NE(b, nullptr) << Commands::Index(command);
        b->click();
    }
    // Stand-ins for the panel buttons of the other screens.
    static constexpr Command PanelCommands[] = {
        Command::KitStartOrNew,      Command::KitSave,      Command::KitChange,
        Command::KitDelete,          Command::KitSelect,    Command::MeasurementStart,
        Command::ControlStart,       Command::Calibration,  Command::ControlStop,
        Command::SpectrumExport,     Command::InfoHw,       Command::ResultInfo,
        Command::ResultSelect,       Command::ResultDelete, Command::ResultPrint,
        Command::RepeatedMeasurement};
    std::map<Command, int> runs;
    // The register starts in the mode where "Start" measures.
    bool kitStartMeasures = true;
};

} // namespace

TEST(Dispatcher, BeforeLoginOnlyHelpAndLoginWork) {
    DispatcherFixture f;
    f.writeUsers({"Novák", "1111"});
    std::vector<Command> refused;
    // Every command except Help, Login and MeasurementCancel must be refused before anyone logs
    // in.
    for (Command command : Commands::All)
        if (command != Command::Help && command != Command::Login &&
            command != Command::MeasurementCancel)
            refused.push_back(command);
    // One NoRights answer is queued per refused command. allAnswered() then proves that every
    // queued answer was used.
    for (size_t i = 0; i < refused.size(); ++i)
        f.dialogs->expect(FakeDialogs::Kind::NoRights);
    for (Command command : refused)
        f.press(command);
    EXPECT_TRUE(f.runs.empty());
    EXPECT_TRUE(f.dialogs->allAnswered());

    f.press(Command::Help); // help: no MANUAL.chm, so a beep
    ASSERT_EQ(f.beeps.size(), 1u);
    // The beep is recorded as a pair of numbers.
    EXPECT_EQ(f.beeps[0], std::make_pair(200, 100));

    f.dialogs->expect(FakeDialogs::Kind::NoRights);
    f.app->mainWindow().mcaSwitch()->click(); // the instrument switch needs a login too
    EXPECT_TRUE(f.dialogs->allAnswered());
}

TEST(Dispatcher, RightsMaskDecidesAndTheKitRegistersModeCounts) {
    DispatcherFixture f;
    // A single user whose mask has only the first position set.
    f.app->state().shell.Users = {{QStringLiteral("Laborant"), QStringLiteral("1000")}};
    f.loginAs(0);
    // loginAs(0) selects the first user, yet CurrentUserIndex reads 1, so the stored index is
    // one-based.
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 1);

    f.press(Command::KitStartOrNew); // "Start" allowed by position 1
    EXPECT_EQ(f.runs[Command::KitStartOrNew], 1);
    f.kitStartMeasures = false; // the register shows a kit: "Nový"
    // Once the register shows a kit, KitStartOrNew is refused like the other kit and service
    // commands.
    const Command refused[] = {Command::KitStartOrNew, Command::KitSave,    Command::KitChange,
                               Command::KitDelete,     Command::ServiceMca, Command::Calibration,
                               Command::InfoHw};
    for (size_t i = 0; i < std::size(refused); ++i)
        f.dialogs->expect(FakeDialogs::Kind::NoRights);
    for (Command command : refused)
        f.press(command);
    // The count stays at the 1 from the earlier allowed press.
    EXPECT_EQ(f.runs[Command::KitStartOrNew], 1);
    EXPECT_EQ(f.runs.count(Command::KitSave) + f.runs.count(Command::ServiceMca) +
                  f.runs.count(Command::Calibration),
              0u);
    // With the mask "1000", these commands still reach their handlers once each.
    const Command allowed[] = {
        Command::Exit,         Command::KitSelect,          Command::MeasurementStart,
        Command::ControlStart, Command::ControlStop,        Command::SpectrumExport,
        Command::ResultInfo,   Command::ResultSelect,       Command::ResultDelete,
        Command::ResultPrint,  Command::RepeatedMeasurement};
    for (Command command : allowed)
        f.press(command);
    for (Command command : allowed)
        EXPECT_EQ(f.runs[command], 1) << Commands::Index(command);
    EXPECT_TRUE(f.dialogs->allAnswered());
}

TEST(Dispatcher, PanelCommandsShowOnePanelAndTheCommonEndingEnablesTheToolbar) {
    DispatcherFixture f;
    f.app->state().shell.Users = {{QStringLiteral("Správce"), QStringLiteral("1111")}};
    f.loginAs(0);
    MainWindow& w = f.app->mainWindow();
    int loads = 0;
    // Counts how many times the results list is loaded.
    f.app->hooks().LoadTodaysResults = [&] { ++loads; };

    f.press(Command::Results);
    f.press(Command::Results); // pressed again: the list is loaded anew, not hidden
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(w.panel(MainWindow::Panel::Vys_list)->isVisible());
    EXPECT_FALSE(w.panel(MainWindow::Panel::Hlavni)->isVisible());

    w.toolbar()->setEnabled(false);
    // SetToolbarEnabled(0) leaves the Login button disabled.
    w.SetToolbarEnabled(0);
    EXPECT_FALSE(w.commandButton(Command::Login)->isEnabled());
    w.SetToolbarEnabled(7); // any other value does nothing
    EXPECT_FALSE(w.commandButton(Command::Login)->isEnabled());
    w.dispatch(Command::KitMeasurement); // its own button is disabled with the rest of the tool bar
    // After KitMeasurement the common ending enables the tool bar and Login again and brings back
    // the main panel.
    EXPECT_TRUE(w.toolbar()->isEnabled());
    EXPECT_TRUE(w.commandButton(Command::Login)->isEnabled());
    EXPECT_TRUE(w.panel(MainWindow::Panel::Hlavni)->isVisible());
    EXPECT_FALSE(w.panel(MainWindow::Panel::Vys_list)->isVisible());
}

TEST(Dispatcher, StornoOfTheMeasurementPanelReturnsToTheRegister) {
    DispatcherFixture f;
    f.app->state().shell.Users = {{QStringLiteral("Správce"), QStringLiteral("1111")}};
    f.loginAs(0);
    MainWindow& w = f.app->mainWindow();
    // The register puts its own fields and captions back.
    int returns = 0;
    f.app->hooks().ReturnFromMeasurement = [&] { ++returns; };
    // The fixture adds no MeasurementCancel button, so one is placed on the measurement panel
    // here.
    w.addCommandButton(Command::MeasurementCancel, w.panel(MainWindow::Panel::Mer_P),
                       QStringLiteral("Storno"), QString(), QRect(0, 0, 10, 10));
    // Makes the measurement panel the visible one before the cancel is pressed.
    w.panel(MainWindow::Panel::Hlavni)->hide();
    w.panel(MainWindow::Panel::Mer_P)->show();
    f.press(Command::MeasurementCancel);
    EXPECT_FALSE(w.panel(MainWindow::Panel::Mer_P)->isVisible());
    EXPECT_TRUE(w.panel(MainWindow::Panel::Hlavni)->isVisible());
    // The register's return hook runs exactly once.
    EXPECT_EQ(returns, 1);
}

TEST(Dispatcher, HelpOpensNoViewerWithoutManualAndRunsTheUpgrade) {
    DispatcherFixture f;
    // Help works without a login. It runs the database upgrade hook and, with no manual present,
    // beeps.
    int upgrades = 0;
    f.app->hooks().UpgradeDatabases = [&] { ++upgrades; };
    f.press(Command::Help);
    EXPECT_EQ(upgrades, 1);
    EXPECT_EQ(f.beeps.size(), 1u);
}

// The real login dialog, driven by its buttons while it runs modally.
TEST(Dispatcher, ACommandThatStopsEarlyKeepsItsLocks) {
    DispatcherFixture f;
    f.app->state().shell.Users = {{QStringLiteral("Správce"), QStringLiteral("1111")}};
    f.loginAs(0);
    MainWindow& w = f.app->mainWindow();
    // The handler disables the tool bar and its own button, then calls SkipCommonEnding. Without
    // that call, the dispatch would enable them again.
    w.setCommand(Command::ControlStart, [&w] {
        w.toolbar()->setEnabled(false);
        w.commandButton(Command::ControlStart)->setEnabled(false);
        w.SkipCommonEnding();
    });
    // Dispatched directly rather than clicked, so the button's disabled state does not stop it.
    w.dispatch(Command::ControlStart);
    EXPECT_FALSE(w.toolbar()->isEnabled());
    EXPECT_FALSE(w.commandButton(Command::ControlStart)->isEnabled());
    w.dispatch(Command::KitMeasurement); // the next command ends normally again
    EXPECT_TRUE(w.toolbar()->isEnabled());
}
