#include "ShellFixture.h"

#include "shell/PinStore.h"
#include "shell/ui/LoginDialog.h"
#include "shell/ui/MainWindow.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct DispatcherFixture : ShellFixture {
    DispatcherFixture() {
        MainWindow& w = app->mainWindow();
        // Stand-ins for the panel buttons of the other screens, each command counting its runs.
        for (Command command : PanelCommands) {
            w.addCommandButton(command, w.panel(MainWindow::Panel::Hlavni), QStringLiteral("b"),
                               QString(), QRect(0, 0, 10, 10));
            w.setCommand(command, [this, command] { ++runs[command]; });
        }
        // The kit register as the access gate asks it: in its list, "Start" measures.
        w.setKitStartMeasures([this] { return kitStartMeasures; });
        w.setCommand(Command::Exit, [this] { ++runs[Command::Exit]; });
        w.setCommand(Command::ServiceMca, [this] { ++runs[Command::ServiceMca]; });
        w.show();
    }
    void press(Command command) {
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
    bool kitStartMeasures = true;
};

} // namespace

TEST(Dispatcher, BeforeLoginOnlyHelpAndLoginWork) {
    DispatcherFixture f;
    f.writeUsers({"Novák", "1111"});
    std::vector<Command> refused;
    for (Command command : Commands::All)
        if (command != Command::Help && command != Command::Login &&
            command != Command::MeasurementCancel)
            refused.push_back(command);
    for (size_t i = 0; i < refused.size(); ++i)
        f.dialogs->expect(FakeDialogs::Kind::NoRights);
    for (Command command : refused)
        f.press(command);
    EXPECT_TRUE(f.runs.empty());
    EXPECT_TRUE(f.dialogs->allAnswered());

    f.press(Command::Help); // help: no MANUAL.chm, so a beep
    ASSERT_EQ(f.beeps.size(), 1u);
    EXPECT_EQ(f.beeps[0], std::make_pair(200, 100));

    f.dialogs->expect(FakeDialogs::Kind::NoRights);
    f.app->mainWindow().mcaSwitch()->click(); // the instrument switch needs a login too
    EXPECT_TRUE(f.dialogs->allAnswered());
}

TEST(Dispatcher, RightsMaskDecidesAndTheKitRegistersModeCounts) {
    DispatcherFixture f;
    f.app->state().shell.Users = {{QStringLiteral("Laborant"), QStringLiteral("1000")}};
    f.loginAs(0);
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 1);

    f.press(Command::KitStartOrNew); // "Start" allowed by position 1
    EXPECT_EQ(f.runs[Command::KitStartOrNew], 1);
    f.kitStartMeasures = false; // the register shows a kit: "Nový"
    const Command refused[] = {Command::KitStartOrNew, Command::KitSave,    Command::KitChange,
                               Command::KitDelete,     Command::ServiceMca, Command::Calibration,
                               Command::InfoHw};
    for (size_t i = 0; i < std::size(refused); ++i)
        f.dialogs->expect(FakeDialogs::Kind::NoRights);
    for (Command command : refused)
        f.press(command);
    EXPECT_EQ(f.runs[Command::KitStartOrNew], 1);
    EXPECT_EQ(f.runs.count(Command::KitSave) + f.runs.count(Command::ServiceMca) +
                  f.runs.count(Command::Calibration),
              0u);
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
    f.app->hooks().LoadTodaysResults = [&] { ++loads; };

    f.press(Command::Results);
    f.press(Command::Results); // pressed again: the list is loaded anew, not hidden
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(w.panel(MainWindow::Panel::Vys_list)->isVisible());
    EXPECT_FALSE(w.panel(MainWindow::Panel::Hlavni)->isVisible());

    w.toolbar()->setEnabled(false);
    w.SetToolbarEnabled(0);
    EXPECT_FALSE(w.commandButton(Command::Login)->isEnabled());
    w.SetToolbarEnabled(7); // any other value does nothing
    EXPECT_FALSE(w.commandButton(Command::Login)->isEnabled());
    w.dispatch(Command::KitMeasurement); // its own button is disabled with the rest of the tool bar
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
    w.addCommandButton(Command::MeasurementCancel, w.panel(MainWindow::Panel::Mer_P),
                       QStringLiteral("Storno"), QString(), QRect(0, 0, 10, 10));
    w.panel(MainWindow::Panel::Hlavni)->hide();
    w.panel(MainWindow::Panel::Mer_P)->show();
    f.press(Command::MeasurementCancel);
    EXPECT_FALSE(w.panel(MainWindow::Panel::Mer_P)->isVisible());
    EXPECT_TRUE(w.panel(MainWindow::Panel::Hlavni)->isVisible());
    EXPECT_EQ(returns, 1);
}

TEST(Dispatcher, HelpOpensNoViewerWithoutManualAndRunsTheUpgrade) {
    DispatcherFixture f;
    int upgrades = 0;
    f.app->hooks().UpgradeDatabases = [&] { ++upgrades; };
    f.press(Command::Help);
    EXPECT_EQ(upgrades, 1);
    EXPECT_EQ(f.beeps.size(), 1u);
}

// The real login dialog, driven by its buttons while it runs modally.
TEST(Login, FirstLoginSetsThePinThenWrongPinIsRefusedAndRightPinLogsIn) {
    DispatcherFixture f;
    f.app->state().shell.Users = {{QStringLiteral("Novák"), QStringLiteral("1111")},
                                  {QStringLiteral("Dvořák"), QStringLiteral("1000")},
                                  {QStringLiteral("Černá"), QStringLiteral("0011")}};
    MainWindow& w = f.app->mainWindow();

    auto runDialog = [&](const std::function<void(LoginDialog*)>& drive) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            drive(dialog);
        });
        w.commandButton(Command::Login)->click();
    };
    auto type = [](LoginDialog* d, const char* digits) {
        for (const char* c = digits; *c; ++c)
            d->findChild<QPushButton*>(QStringLiteral("Pin_%1").arg(*c))->click();
    };
    auto ok = [](LoginDialog* d) { d->findChild<QPushButton*>(QStringLiteral("tla1"))->click(); };

    // The third user has no PIN yet: he sets 2468, typed twice, and is logged in.
    runDialog([&](LoginDialog* d) {
        d->names()->setCurrentIndex(2);
        type(d, "2468");
        EXPECT_EQ(d->pinField()->echoMode(), QLineEdit::Password);
        ok(d);
        type(d, "2468");
        ok(d);
    });
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 3);
    EXPECT_EQ(f.app->state().shell.CurrentUserName, QStringLiteral("Černá"));
    EXPECT_EQ(w.userNameBox()->text(), QStringLiteral("Černá"));
    EXPECT_TRUE(w.panel(MainWindow::Panel::Hlavni)->isVisible());

    // A wrong PIN changes nothing; "Storno" leaves the previous user logged in.
    f.dialogs->expectMessage("Nesprávný PIN");
    runDialog([&](LoginDialog* d) {
        d->names()->setCurrentIndex(2);
        type(d, "1111");
        ok(d);
        d->findChild<QPushButton*>(QStringLiteral("tla2"))->click();
    });
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 3);
    EXPECT_EQ(f.app->state().shell.CurrentUserName, QStringLiteral("Černá"));

    // Two different entries when setting a PIN: refused, nothing stored.
    f.dialogs->expectMessage("neshodují");
    runDialog([&](LoginDialog* d) {
        d->names()->setCurrentIndex(0);
        type(d, "1234");
        ok(d);
        type(d, "4321");
        ok(d);
        d->findChild<QPushButton*>(QStringLiteral("tla2"))->click();
    });
    EXPECT_FALSE(f.app->pins().hasPin(QStringLiteral("Novák")));
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 3);

    // The right PIN.
    runDialog([&](LoginDialog* d) {
        d->names()->setCurrentIndex(2);
        type(d, "2468");
        ok(d);
    });
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 3);
    EXPECT_TRUE(f.dialogs->allAnswered());
    EXPECT_TRUE(w.userNameBox()->isReadOnly());
    EXPECT_EQ(w.userNameBox()->focusPolicy(), Qt::NoFocus);
}

// A damaged uzivatel.pin: only a user whose line is whole logs in; nobody sets a new PIN. Wrong
// PINs in a row make the user wait, and the dialog says how long.
TEST(Login, DamagedPinFileAndWrongPinsInARow) {
    DispatcherFixture f;
    f.app->state().shell.Users = {{QStringLiteral("Dvořák"), QStringLiteral("1000")},
                                  {QStringLiteral("Novák"), QStringLiteral("1111")},
                                  {QStringLiteral("Černá"), QStringLiteral("0011")}};
    PinStore& pins = f.app->pins();
    ASSERT_TRUE(pins.setPin(QStringLiteral("Dvořák"), QStringLiteral("5678")));
    ASSERT_TRUE(pins.setPin(QStringLiteral("Novák"), QStringLiteral("1234")));
    // Dvořák's line (the first) is cut short.
    const QString file = f.path(QStringLiteral("uzivatel.pin"));
    QFile pinFile(file);
    ASSERT_TRUE(pinFile.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = pinFile.readAll().split('\n');
    pinFile.close();
    lines[0].chop(10);
    const QByteArray damaged = lines.join('\n');
    ASSERT_TRUE(pinFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pinFile.write(damaged);
    pinFile.close();
    QString problem;
    EXPECT_FALSE(pins.load(&problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("uzivatel.pin")));

    MainWindow& w = f.app->mainWindow();
    auto runDialog = [&](const std::function<void(LoginDialog*)>& drive) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            drive(dialog);
        });
        w.commandButton(Command::Login)->click();
    };
    auto type = [](LoginDialog* d, const char* digits) {
        for (const char* c = digits; *c; ++c)
            d->findChild<QPushButton*>(QStringLiteral("Pin_%1").arg(*c))->click();
    };

    // Černá has no line, Dvořák a cut one: neither may set a PIN nor log in.
    for (int position : {2, 0}) {
        f.dialogs->expectMessage("poškozený");
        runDialog([&](LoginDialog* d) {
            d->names()->setCurrentIndex(position);
            EXPECT_EQ(d->pinPrompt()->text(), QStringLiteral("PIN nelze ověřit ani nastavit."));
            type(d, "5678");
            d->pressOk();
            EXPECT_TRUE(d->isVisible());
            d->pressStorno();
        });
        EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 0);
    }

    // Novák: four wrong PINs, the fifth makes him wait 30 s; the right PIN waits too.
    for (int i = 0; i < 4; ++i)
        f.dialogs->expectMessage("Nesprávný PIN !\r\nUživatel nebyl přihlášen.");
    f.dialogs->expectMessage("Další pokus je možný za 30 s.");
    f.dialogs->expectMessage("Příliš mnoho nesprávných PINů.\r\nDalší pokus je možný za 30 s.");
    runDialog([&](LoginDialog* d) {
        d->names()->setCurrentIndex(1);
        for (int i = 0; i < 5; ++i) {
            type(d, "9999");
            d->pressOk();
        }
        type(d, "1234");
        d->pressOk();
        d->pressStorno();
    });
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 0);
    EXPECT_TRUE(f.dialogs->allAnswered());

    f.clock->advance(30);
    runDialog([&](LoginDialog* d) {
        d->names()->setCurrentIndex(1);
        type(d, "1234");
        d->pressOk();
    });
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 2);
    // The damaged file was never rewritten.
    ASSERT_TRUE(pinFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(pinFile.readAll(), damaged);
}

TEST(Login, EscapeIsStorno) {
    DispatcherFixture f;
    f.app->state().shell.Users = {{QStringLiteral("Novák"), QStringLiteral("1111")}};
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    f.app->mainWindow().commandButton(Command::Login)->click();
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 0); // nobody logged in
    EXPECT_TRUE(f.app->mainWindow().panel(MainWindow::Panel::Hlavni)->isVisible());
    EXPECT_EQ(f.app->mainWindow().userNameBox()->palette().color(QPalette::Base),
              Screen::LightGreen);
}

TEST(Login, EmptyUserTableLogsNobodyIn) {
    DispatcherFixture f;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->names()->count(), 0);
        dialog->pressOk(); // nothing to choose: stays open
        EXPECT_TRUE(dialog->isVisible());
        dialog->pressStorno();
    });
    f.app->mainWindow().commandButton(Command::Login)->click();
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 0);
    EXPECT_EQ(f.app->state().shell.CurrentUserName, QStringLiteral("Neznamy"));
}

TEST(Dispatcher, ACommandThatStopsEarlyKeepsItsLocks) {
    DispatcherFixture f;
    f.app->state().shell.Users = {{QStringLiteral("Správce"), QStringLiteral("1111")}};
    f.loginAs(0);
    MainWindow& w = f.app->mainWindow();
    w.setCommand(Command::ControlStart, [&w] {
        w.toolbar()->setEnabled(false);
        w.commandButton(Command::ControlStart)->setEnabled(false);
        w.SkipCommonEnding();
    });
    w.dispatch(Command::ControlStart);
    EXPECT_FALSE(w.toolbar()->isEnabled());
    EXPECT_FALSE(w.commandButton(Command::ControlStart)->isEnabled());
    w.dispatch(Command::KitMeasurement); // the next command ends normally again
    EXPECT_TRUE(w.toolbar()->isEnabled());
}
