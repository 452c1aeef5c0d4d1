// The login: Form10 on the main window, PINs set and checked, wrong PINs in a row, "Storno" and
// Esc; and the login's own flow behind its view, with the audit trail's entries.

#include "ShellFixture.h"

#include "core/AuditAction.h"
#include "shell/LoginFlow.h"
#include "shell/LoginView.h"
#include "shell/PinStore.h"
#include "shell/ui/LoginDialog.h"
#include "shell/ui/MainWindow.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The whole shell with its main window shown.
struct LoginFixture : ShellFixture {
    LoginFixture() { app->mainWindow().show(); }
};

// The login's screens, recorded.
class FakeLoginView final : public LoginView {
public:
    void ShowLoginOpen() override { calls << QStringLiteral("open"); }
    void ShowLoginClosed() override { calls << QStringLiteral("closed"); }
    std::optional<int> RunLoginDialog() override {
        calls << QStringLiteral("dialog");
        if (during)
            during();
        return answer;
    }
    void ShowUserName(const QString& name) override { calls << QStringLiteral("name ") + name; }

    std::optional<int> answer;
    std::function<void()> during; // what happens while the dialog is open
    QStringList calls;
};

} // namespace

// Each login replaces the user: the one before is logged out under his own name, then the new
// one logged in; the name comes from the user table, never from the screen.
TEST(LoginFlow, ALoginReplacesTheUserAndTheTrailRecordsBoth) {
    AppState state;
    state.shell.Users = {{QStringLiteral("Novák"), QStringLiteral("1111")},
                         {QStringLiteral("Dvořák"), QStringLiteral("1000")}};
    state.kits.ActiveKitField = 3;
    ShellHooks hooks;
    QStringList trail;
    hooks.Audit = [&](const QString& action, const QString& object, const QString&) {
        trail << action + u' ' + object;
    };
    FakeLoginView view;
    LoginFlow login(state, hooks, view);

    view.answer = 0;
    login.Login();
    EXPECT_EQ(state.shell.CurrentUserIndex, 1);
    EXPECT_EQ(state.shell.CurrentUserName, QStringLiteral("Novák"));
    EXPECT_EQ(state.kits.ActiveKitField, 0);
    view.answer = 1;
    login.Login();
    EXPECT_EQ(state.shell.CurrentUserName, QStringLiteral("Dvořák"));
    EXPECT_EQ(trail, (QStringList{AuditAction::Login + QStringLiteral(" Novák"),
                                  AuditAction::Logout + QStringLiteral(" Novák"),
                                  AuditAction::Login + QStringLiteral(" Dvořák")}));
    EXPECT_EQ(view.calls, (QStringList{"open", "dialog", "name Novák", "closed", "open", "dialog",
                                       "name Dvořák", "closed"}));

    // "Storno" and a position outside the table leave the user as he was.
    for (std::optional<int> answer : {std::optional<int>(), std::optional<int>(2)}) {
        view.answer = answer;
        login.Login();
        EXPECT_EQ(state.shell.CurrentUserIndex, 2);
        EXPECT_EQ(state.shell.CurrentUserName, QStringLiteral("Dvořák"));
    }
    EXPECT_EQ(trail.size(), 3);

    // A second click while the dialog is open only puts the screen back.
    view.calls.clear();
    view.answer = 0;
    view.during = [&] { login.Login(); };
    login.Login();
    EXPECT_EQ(view.calls, (QStringList{"open", "dialog", "closed", "name Novák", "closed"}));
}

TEST(Login, FirstLoginSetsThePinThenWrongPinIsRefusedAndRightPinLogsIn) {
    LoginFixture f;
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

// A damaged uzivatel.pin: only a user whose line is whole logs in; nobody sets a new PIN, and a
// wrong PIN locks the user while the file cannot take its count. Wrong PINs in a row make the
// user wait, and the dialog says how long.
TEST(Login, DamagedPinFileAndWrongPinsInARow) {
    LoginFixture f;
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

    // Novák's line is whole: his right PIN logs him in.
    runDialog([&](LoginDialog* d) {
        d->names()->setCurrentIndex(1);
        type(d, "1234");
        d->pressOk();
    });
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 2);

    // The damaged file takes no count of wrong PINs: after one, his login is locked (the right
    // PIN too) until the file is mended, and the dialog says why.
    f.dialogs->expectMessage("Nesprávný PIN !\r\nUživatel nebyl přihlášen.");
    f.dialogs->expectMessage("Počet nesprávných PINů nelze uložit do souboru uzivatel.pin "
                             "(soubor uzivatel.pin je poškozený).\r\nPřihlášení uživatele Novák "
                             "je zablokováno");
    runDialog([&](LoginDialog* d) {
        d->names()->setCurrentIndex(1);
        type(d, "9999");
        d->pressOk();
        type(d, "1234");
        d->pressOk();
        d->pressStorno();
    });
    EXPECT_TRUE(f.dialogs->allAnswered());
    // The damaged file was never rewritten.
    ASSERT_TRUE(pinFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(pinFile.readAll(), damaged);
    pinFile.close();

    // A sound file again: four wrong PINs, the fifth makes him wait 30 s; the right PIN waits
    // too, and logs him in once the wait is over.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(pins.load());
    ASSERT_TRUE(pins.setPin(QStringLiteral("Novák"), QStringLiteral("1234")));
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
    EXPECT_TRUE(f.dialogs->allAnswered());

    f.clock->advance(30);
    f.app->state().shell.CurrentUserIndex = 0;
    runDialog([&](LoginDialog* d) {
        d->names()->setCurrentIndex(1);
        type(d, "1234");
        d->pressOk();
    });
    EXPECT_EQ(f.app->state().shell.CurrentUserIndex, 2);
}

TEST(Login, EscapeIsStorno) {
    LoginFixture f;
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
    LoginFixture f;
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
