/*
 * Tests of the prompt and no-rights dialogs reached through WidgetDialogs, plus two tests that use
 * a bare PromptDialog. A modal `Prompt` or `NoRights` call blocks in the dialog's own event loop
 * and returns the number of the pressed button. So each modal check first queues a zero-delay
 * timer whose callback runs inside that loop, finds the active modal widget, inspects it and
 * clicks a button. Modeless prompts stay open after `PromptModeless` returns and are followed
 * through `currentPrompt`, `ModelessAnswer`, `PromptShown`, `StopRequested` and `DismissPrompt`.
 * One bare dialog tests dragging by its title label and the other tests line-break handling in
 * `Apply`.
 */
#include "shell/ui/PromptDialog.h"
#include "shell/ui/WidgetDialogs.h"
#include "ui/Screen.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Presses a button of the modal dialog once it is up.
void PressWhenShown(const char* button) {
    // A zero-delay single shot runs at the next pass of an event loop, and that is the modal loop
    // started by the call that follows. Without the timer, the lookup would run before the dialog
    // exists.
    QTimer::singleShot(0, [button] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        // Looks the button up by its object name, such as "tla1".
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
}
} // namespace

TEST(PromptDialog, EveryUseStartsFromTheDesignState) {
    // Both prompts go through the same WidgetDialogs, so the second one shows whether the first
    // one's hidden button, centred button or red background leaks into the next use.
    WidgetDialogs dialogs;

    // A one-button warning on light red ...
    PromptRequest warning =
        PromptRequest::Notice(QStringLiteral("Pozor"), QStringLiteral("Měření již NEprobíhá."));
    warning.background = Screen::LightRed;
    QPoint centredLeft;
    QColor warningColour;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<PromptDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // A notice has a single button, so `button2` stays hidden.
        EXPECT_TRUE(d->button2()->isHidden());
        centredLeft = d->button1()->geometry().topLeft();
        // The lone button is centred: its centre x equals half the dialog's width.
        EXPECT_EQ(d->button1()->geometry().center().x(), d->width() / 2);
        // The colour is only captured inside the callback and is compared once `Prompt` has
        // returned.
        warningColour = d->palette().color(QPalette::Window);
        d->button1()->click();
    });
    // `Prompt` returns 1 for `button1` and 2 for `button2`.
    EXPECT_EQ(dialogs.Prompt(warning), 1);
    EXPECT_EQ(warningColour, Screen::LightRed);

    // ... then a question: both buttons at their places, light green again.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<PromptDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->button2()->isHidden());
        // These are the question layout's design positions, converted from twips by
        // `Screen::Twips`.
        EXPECT_EQ(d->button1()->x(), Screen::Twips(480));
        EXPECT_EQ(d->button2()->x(), Screen::Twips(4080));
        EXPECT_EQ(d->palette().color(QPalette::Window), Screen::LightGreen);
        EXPECT_EQ(d->title()->text(), QStringLiteral("Dotaz"));
        EXPECT_EQ(d->button2()->text(), QStringLiteral("Ne"));
        d->button2()->click();
    });
    EXPECT_EQ(
        dialogs.Prompt(PromptRequest::Question(QStringLiteral("Dotaz"), QStringLiteral("Vymazat ?"),
                                               QStringLiteral("Ano"), QStringLiteral("Ne"))),
        2);
}

TEST(PromptDialog, ModelessAnswerArrivesLaterAndTheDialogIsTopmostAndTranslucent) {
    WidgetDialogs dialogs;
    dialogs.PromptModeless(
        PromptRequest::Notice(QStringLiteral("Upozornění"), QStringLiteral("x")));
    // `PromptModeless` returns at once, with the dialog already visible and reachable through
    // `currentPrompt`.
    PromptDialog* d = dialogs.currentPrompt();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    // `ModelessAnswer` is 0 until a button is pressed, and 1 once `button1` has been clicked.
    EXPECT_EQ(dialogs.ModelessAnswer(), 0);
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    // 220/255 is about 0.863; the comparison allows 0.01 either way.
    EXPECT_NEAR(d->windowOpacity(), 220.0 / 255.0, 0.01);
    d->button1()->click();
    EXPECT_EQ(dialogs.ModelessAnswer(), 1);
    EXPECT_FALSE(dialogs.PromptShown());
}

TEST(NoRightsDialog, FixedMessageStaysOnTop) {
    WidgetDialogs dialogs;
    // This check is queued before `PressWhenShown`'s click, and both have zero delay, so it
    // inspects the dialog before the click closes it.
    QTimer::singleShot(0, [] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), QStringLiteral("Form12"));
        EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_NEAR(d->windowOpacity(), 220.0 / 255.0, 0.01);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                  QStringLiteral("Na vybranou funkci nemáte oprávnění !"));
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("Label6"))->text(), QStringLiteral("Pozor"));
    });
    PressWhenShown("tla1");
    // Blocks until the queued click on "tla1" ends the dialog's loop.
    dialogs.NoRights(); // returns once its "Ok" was pressed
}

TEST(TitleDrag, DraggingLabel6MovesOnlyThatDialog) {
    PromptDialog first;
    PromptDialog second;
    first.move(100, 100);
    second.move(300, 300);
    first.show();
    second.show();
    const QPoint before = first.pos();
    QLabel* title = first.title();
    // Press at (20, 10) and move to (60, 40), so the window should move by (60−20, 40−10) = (40,
    // 30).
    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), title->mapToGlobal(QPointF(60, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &move);
    QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    EXPECT_EQ(first.pos() - before, QPoint(40, 30));
    // The second dialog keeps its position, so the drag state belongs to each dialog alone.
    EXPECT_EQ(second.pos(), QPoint(300, 300));

    // Another button does nothing.
    const QPoint after = first.pos();
    // A press and move with the right button must leave the position unchanged.
    QTest::mousePress(title, Qt::RightButton, Qt::NoModifier, QPoint(20, 10));
    QMouseEvent move2(QEvent::MouseMove, QPointF(90, 90), title->mapToGlobal(QPointF(90, 90)),
                      Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(title, &move2);
    EXPECT_EQ(first.pos(), after);
}

TEST(PromptDialog, OnlyItsButtonsCloseItAndAQuestionLeavesAWaitingNoticeAlone) {
    WidgetDialogs dialogs;
    dialogs.PromptModeless(
        PromptRequest::Notice(QStringLiteral("Upozornění"), QStringLiteral("x")));
    PromptDialog* warning = dialogs.currentPrompt();
    ASSERT_NE(warning, nullptr);

    // Neither Escape nor `close()` hides the dialog; only its own buttons end it.
    QTest::keyClick(warning, Qt::Key_Escape);
    warning->close();
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(dialogs.PromptShown());

    // A question asked meanwhile gets its own dialog; the notice keeps waiting for its "Ok".
    QTimer::singleShot(0, [warning] {
        auto* question = qobject_cast<PromptDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(question, nullptr);
        EXPECT_NE(question, warning);
        question->button2()->click();
    });
    EXPECT_EQ(
        dialogs.Prompt(PromptRequest::Question(QStringLiteral("Vymazání"), QStringLiteral("?"),
                                               QStringLiteral("Ano"), QStringLiteral("Ne"))),
        2);
    EXPECT_TRUE(dialogs.PromptShown());
    // Afterwards, `currentPrompt` still points at the notice.
    EXPECT_EQ(dialogs.currentPrompt(), warning);

    warning->button1()->click();
    // The question's answer of 2 never reached the notice, whose own "Ok" gives 1.
    EXPECT_EQ(dialogs.ModelessAnswer(), 1); // the question's "Ne" was not the notice's answer
    EXPECT_FALSE(dialogs.PromptShown());

    dialogs.PromptModeless(PromptRequest::Notice(QStringLiteral("Informace"), QStringLiteral("y")));
    // `DismissPrompt` closes the notice without an answer, so `ModelessAnswer` reads 0.
    dialogs.DismissPrompt();
    EXPECT_FALSE(dialogs.PromptShown());
    EXPECT_EQ(dialogs.ModelessAnswer(), 0); // closed without an answer
}

// The counting window's "STOP" is asked of the dialogs; a question answered meanwhile is no stop.
TEST(PromptDialog, StopOfTheCountingWindowIsAskedOfTheDialogs) {
    WidgetDialogs dialogs;
    const PromptRequest counting =
        PromptRequest::Notice(QString::fromUtf8("Informace o měření pozadí"),
                              QString::fromUtf8("Probíhá měření."), QStringLiteral("STOP"));
    const PromptRequest question = PromptRequest::Question(
        QStringLiteral("Dotaz"), QStringLiteral("?"), QStringLiteral("Ano"), QStringLiteral("Ne"));
    dialogs.PromptModeless(counting);
    // Asking a second time while the notice is open only refreshes it.
    dialogs.PromptModeless(counting); // refreshed while open
    EXPECT_FALSE(dialogs.StopRequested());
    PressWhenShown("tla1");
    // The question's first button also returns 1, yet it is not taken as the counting window's
    // STOP.
    EXPECT_EQ(dialogs.Prompt(question), 1);
    EXPECT_FALSE(dialogs.StopRequested());
    EXPECT_TRUE(dialogs.PromptShown());

    dialogs.currentPrompt()->button1()->click();
    // Only the counting notice's own button sets `StopRequested` and closes the notice.
    EXPECT_TRUE(dialogs.StopRequested());
    EXPECT_FALSE(dialogs.PromptShown());

    // A new counting window clears the earlier stop, and dismissing it does not set one.
    dialogs.PromptModeless(counting); // the next count's window starts without a stop
    EXPECT_FALSE(dialogs.StopRequested());
    dialogs.DismissPrompt();
    EXPECT_FALSE(dialogs.StopRequested());
}

TEST(PromptDialog, ALoneCrBreaksTheLineAsCrLfDoes) {
    PromptDialog dialog;
    // `Apply` turns each "\r\n" and each lone "\r" into "\n", so "detektor\ra" becomes
    // "detektor\na".
    dialog.Apply(PromptRequest::Question(
        QStringLiteral("Kalibrace MCA"),
        QStringLiteral("\r\n\r\nVlož kontrolní zářič Cs-137 na detektor\ra poté zmáčkni START."),
        QStringLiteral("START"), QStringLiteral("Storno")));
    EXPECT_EQ(dialog.message()->text(),
              QStringLiteral("\n\nVlož kontrolní zářič Cs-137 na detektor\na poté zmáčkni START."));
}
