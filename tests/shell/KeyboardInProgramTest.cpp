// The on-screen keyboard in the whole demonstration program: typing a kit with it, and where it
// is shown and hidden together with the tool bar.

#include "ShellFixture.h"

#include "app/Subsystems.h"
#include "core/OnScreenKeys.h"
#include "records/KitTable.h"
#include "shell/ui/KeyboardPanel.h"
#include "shell/ui/MainWindow.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace K = OnScreenKeys;

namespace {

struct ProgramFixture : ShellFixture {
    ProgramFixture() : ShellFixture(1, true) {
        writeNuclides();
        writeUsers({"Správce", "1111"});
        dialogs->expectMessage("MCA.CFG").expect(FakeDialogs::Kind::Modeless, 1, "MCA- 1");
        app->StartUp();
        loginAs(0);
        window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    MainWindow& window() { return app->mainWindow(); }
    QFrame* klav() { return window().panel(MainWindow::Panel::klav); }
    QLineEdit* field(const QString& name) { return window().findChild<QLineEdit*>(name); }
    void press(Command command) {
        QPushButton* b = window().commandButton(command);
        const int index = Commands::Index(command);
        ASSERT_NE(b, nullptr) << index;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << index;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // A key of klav as a finger presses it.
    void key(int code) {
        QPushButton* k = subsystems().keyboard().key(code);
        ASSERT_NE(k, nullptr) << code;
        ASSERT_TRUE(k->isVisible()) << code;
        QTest::mouseClick(k, Qt::LeftButton);
    }
    // The tool-bar buttons that SetToolbarEnabled switches, as one flag; -1 when they differ.
    int toolbar() {
        int enabled = 0, disabled = 0;
        for (Command command : Commands::Toolbar)
            (window().commandButton(command)->isEnabled() ? enabled : disabled)++;
        return disabled == 0 ? 1 : enabled == 0 ? 0 : -1;
    }
    void doubleClickServiceField(int index) {
        QLineEdit* f = field(QStringLiteral("Text1s_%1").arg(index));
        f->setFocus();
        QTest::mouseDClick(f, Qt::LeftButton);
    }
};

} // namespace

TEST(KeyboardInProgram, AKitTypedInCzechWithTheOnScreenKeys) {
    ProgramFixture f;
    f.dialogs->expectPrompt(1, "Metodu nelze identifikovat."); // the empty register's "Vyber"
    f.press(Command::KitSelect);
    f.press(Command::KitStartOrNew); // "Nový"
    ASSERT_TRUE(f.klav()->isVisible());
    f.beeps.clear();

    QLineEdit* name = f.field(QStringLiteral("Text1_0"));
    f.key(K::Lang);                     // "CZ", "Caps" is down from start-up
    EXPECT_EQ(name->text(), QString()); // the toggles type nothing
    EXPECT_EQ(f.subsystems().keyboard().key('5')->text(), QStringLiteral("Ř"));
    for (int code : {'5', 'E', 'P', 'O', 'S'}) // "5" is Ř
        f.key(code);
    f.key(K::Caps); // lower case: "5" is ř, "1" stays 1
    for (int code : {int('5'), int('1'), int('K'), int('2'), K::Space, int('-'), K::Space})
        f.key(code);
    f.key(K::Lang); // "EN": "5" is 5 again
    f.key('5');
    f.key(K::Back);
    f.key('5');
    f.key('1');
    EXPECT_EQ(name->text(), QString::fromUtf8("ŘEPOSř1kě - 51"));
    EXPECT_EQ(f.beeps, (std::vector<std::pair<int, int>>(19, {200, 70})));

    f.key(K::Tab); // on to the next field

    EXPECT_EQ(f.app->state().kits.ActiveKitField, 1);
    f.press(Command::KitSave); // "Ulož"
    EXPECT_FALSE(f.klav()->isVisible());
    EXPECT_EQ(f.toolbar(), 1);
    const auto kits = KitTable(f.subsystems().kitDatabase()).LoadAll().kits;
    ASSERT_EQ(kits.size(), 1u);
    EXPECT_EQ(kits[0].Nazev_Kitu, QString::fromUtf8("ŘEPOSř1kě - 51"));
}

TEST(KeyboardInProgram, ShownWhileEditingHiddenWhenEditingEndsWithTheToolBar) {
    ProgramFixture f;
    f.dialogs->expectPrompt(1, "Metodu nelze identifikovat.");
    f.press(Command::KitSelect);
    ASSERT_FALSE(f.klav()->isVisible());

    // Kit editing shows the keyboard and locks the tool bar; "Ulož", "Storno" and "Výběr" end it.
    f.press(Command::KitStartOrNew); // "Nový"
    EXPECT_TRUE(f.klav()->isVisible());
    EXPECT_EQ(f.toolbar(), 0);
    f.key('A');
    f.press(Command::KitSave); // "Ulož"
    EXPECT_FALSE(f.klav()->isVisible());
    EXPECT_EQ(f.toolbar(), 1);
    f.press(Command::KitChange); // "Změň"
    EXPECT_TRUE(f.klav()->isVisible());
    EXPECT_EQ(f.toolbar(), 0);
    f.press(Command::KitStartOrNew); // "Storno"
    EXPECT_FALSE(f.klav()->isVisible());
    EXPECT_EQ(f.toolbar(), 1);
    f.press(Command::KitStartOrNew); // "Nový"
    EXPECT_TRUE(f.klav()->isVisible());
    f.press(Command::KitSelect); // "Výběr"
    EXPECT_FALSE(f.klav()->isVisible());
    EXPECT_EQ(f.toolbar(), 1);

    // A service field's double click shows it with the tool bar enabled; Enter ends the entry.
    const ServiceScreenState& service = f.app->state().service;
    f.press(Command::ServiceMca);
    f.doubleClickServiceField(5);
    EXPECT_TRUE(f.klav()->isVisible());
    EXPECT_EQ(f.toolbar(), 1);
    EXPECT_EQ(service.ServiceEditing, -1);
    f.key(K::Enter);
    EXPECT_FALSE(f.klav()->isVisible());
    EXPECT_EQ(service.ServiceEditing, 0);

    // The tool bar's panel commands and the login hide it; the entry ends unaccepted, so the
    // keys go to the kit fields again.
    for (Command command : {Command::KitMeasurement, Command::Results, Command::Login}) {
        f.press(Command::ServiceMca);
        QFrame* grafP = f.window().panel(MainWindow::Panel::Graf_P);
        const int fullHeight = grafP->height();
        QLineEdit* time = f.field(QStringLiteral("Text1s_5"));
        const QString stored = time->text();
        f.doubleClickServiceField(5);
        f.key('7');
        ASSERT_TRUE(f.klav()->isVisible()) << Commands::Index(command);
        if (command == Command::Login)
            f.app->hooks().RunLoginDialog = [] { return 0; };
        f.press(command);
        f.app->hooks().RunLoginDialog = nullptr;
        EXPECT_FALSE(f.klav()->isVisible()) << Commands::Index(command);
        EXPECT_EQ(f.toolbar(), 1) << Commands::Index(command);
        EXPECT_EQ(service.ServiceEditing, 0) << Commands::Index(command);
        EXPECT_EQ(time->text(), stored) << Commands::Index(command);
        EXPECT_EQ(grafP->height(), fullHeight) << Commands::Index(command);
    }
}

TEST(KeyboardInProgram, KeysGoToTheEditedServiceFieldNotToTheYellowKitField) {
    ProgramFixture f;
    const ServiceScreenState& service = f.app->state().service;
    f.press(Command::ServiceMca);
    QLineEdit* time = f.field(QStringLiteral("Text1s_5"));
    f.doubleClickServiceField(5);
    ASSERT_EQ(service.ServiceEditing, -1);
    f.window().tickClock();
    QLineEdit* kitName = f.field(QStringLiteral("Text1_0"));
    EXPECT_EQ(kitName->palette().color(QPalette::Base), QColor(255, 255, 0));

    f.key(K::Lang); // Czech layout: the digit keys show letters
    f.key(K::Back);
    f.key(K::Back);
    f.key('3');
    f.key('0');
    f.key('A'); // not a number: dropped
    EXPECT_EQ(time->text(), QStringLiteral("30"));
    EXPECT_EQ(kitName->text(), QString());
    f.key(K::Enter);
    EXPECT_EQ(f.app->state().mca.CountTime, 30);
    EXPECT_FALSE(f.klav()->isVisible());
}
