#include "ShellFixture.h"

#include "shell/ui/MainWindow.h"
#include "shell/ui/Splash.h"
#include "shell/ui/WidgetDialogs.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The main window as the program places it: 800 x 600, away from the screen's corner.
struct Owner {
    Owner() {
        window.setFixedSize(800, 600);
        window.move(112, 84);
        window.show();
    }
    QWidget window;
};

// The dialog that is up (modal or the last top-level dialog shown), once it is.
template <typename Check> void WhenShown(Check check) {
    QTimer::singleShot(0, [check] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        check(dialog);
    });
}

void ExpectCentredOver(const QWidget* dialog, const QWidget* owner) {
    const QPoint offset = dialog->frameGeometry().center() - owner->frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 1) << dialog->objectName().toStdString();
    EXPECT_LE(std::abs(offset.y()), 1) << dialog->objectName().toStdString();
}

} // namespace

TEST(ScreenPlacement, PromptNoRightsAndMessagesAreCentredOnTheMainWindow) {
    Owner owner;
    WidgetDialogs dialogs;
    dialogs.setOwner(&owner.window);

    WhenShown([&](QWidget* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("Form7"));
        ExpectCentredOver(d, &owner.window);
        d->findChild<QPushButton*>(QStringLiteral("tla1"))->click();
    });
    dialogs.Prompt(PromptRequest::Notice(QStringLiteral("Pozor"), QStringLiteral("Zpráva")));

    WhenShown([&](QWidget* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("Form12"));
        ExpectCentredOver(d, &owner.window);
        d->findChild<QPushButton*>(QStringLiteral("tla1"))->click();
    });
    dialogs.NoRights();

    dialogs.PromptModeless(
        PromptRequest::Notice(QStringLiteral("Upozornění"), QStringLiteral("x")));
    ASSERT_NE(dialogs.currentPrompt(), nullptr);
    ExpectCentredOver(dialogs.currentPrompt(), &owner.window);
    dialogs.currentPrompt()->button1()->click();
}

// Every message box has the program's own "Ok", at least as big as the prompt's buttons, so that
// a finger hits it on the touch panel.
TEST(ScreenPlacement, MessageBoxHasOneTouchSizedOk) {
    Owner owner;
    WidgetDialogs dialogs;
    dialogs.setOwner(&owner.window);
    const QSize promptButton(Screen::Twips(2655), Screen::Twips(600));
    for (MessageIcon icon : {MessageIcon::Information, MessageIcon::Warning, MessageIcon::Error}) {
        bool seen = false;
        WhenShown([&](QWidget* d) {
            seen = true;
            ExpectCentredOver(d, &owner.window);
            const auto buttons = d->findChildren<QPushButton*>();
            ASSERT_EQ(buttons.size(), 1);
            QPushButton* ok = buttons.front();
            EXPECT_EQ(ok->text(), QStringLiteral("Ok"));
            EXPECT_GE(ok->width(), promptButton.width());
            EXPECT_GE(ok->height(), promptButton.height());
            EXPECT_TRUE(d->rect().contains(ok->geometry()));
            EXPECT_GE(d->width(), Screen::Twips(7095)); // as wide as the prompt at least
            auto* text = d->findChild<QLabel*>(QStringLiteral("Label1"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), QStringLiteral("POZOR, VN nastaveno U = 800 V !\nDruhý řádek"));
            ok->click();
        });
        dialogs.MessageBox(icon, QStringLiteral("POZOR, VN nastaveno U = 800 V !\r\nDruhý řádek"),
                           QStringLiteral("Servis"));
        EXPECT_TRUE(seen);
    }
}

// The login dialog leaves the user-name box in sight: its yellow says a login is in progress.
TEST(ScreenPlacement, LoginDialogLeavesTheUserNameBoxVisible) {
    ShellFixture f;
    f.writeUsers({"Správce", "1111"});
    MainWindow& w = f.app->mainWindow();
    w.show();
    f.app->state().shell.Users = {{QStringLiteral("Správce"), QStringLiteral("1111")}};
    QLineEdit* text2 = w.userNameBox();
    bool seen = false;
    WhenShown([&](QWidget* d) {
        seen = true;
        EXPECT_EQ(d->objectName(), QStringLiteral("Form10"));
        const QRect box(text2->mapToGlobal(QPoint(0, 0)), text2->size());
        EXPECT_FALSE(d->frameGeometry().intersects(box));
        EXPECT_EQ(text2->palette().color(QPalette::Base), Screen::Yellow);
        // Still on the main window, and centred across it.
        EXPECT_TRUE(w.frameGeometry().contains(d->frameGeometry()));
        EXPECT_LE(std::abs(d->frameGeometry().center().x() - w.frameGeometry().center().x()), 1);
        d->findChild<QPushButton*>(QStringLiteral("tla2"))->click();
    });
    f.app->Login();
    EXPECT_TRUE(seen);
}

// The product name in its 72-point type shows whole on the splash.
TEST(ScreenPlacement, SplashShowsTheWholeProductName) {
    VirtualClock clock;
    Splash splash(clock);
    auto* name = splash.findChild<QLabel*>(QStringLiteral("lblProductName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->font().pointSize(), 72);
    const QFontMetrics metrics(name->font());
    EXPECT_LE(metrics.horizontalAdvance(name->text()), name->contentsRect().width());
    EXPECT_LE(metrics.height(), name->contentsRect().height());
    EXPECT_TRUE(splash.rect().contains(name->geometry()));
    for (QLabel* other : splash.findChildren<QLabel*>()) {
        if (other != name) {
            EXPECT_FALSE(other->geometry().intersects(name->geometry()))
                << other->objectName().toStdString();
        }
    }
}
