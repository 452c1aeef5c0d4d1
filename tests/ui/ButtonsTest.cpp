/*
 * Holds the painted buttons of Buttons::Make and Buttons::MakeRound to the style sheets they
 * replaced. Each case places a painted button and a style-sheet button side by side on one dark
 * panel, gives both the same font and state through Put, and counts differing pixels with
 * DifferingPixels. The first test sweeps kinds, sizes, font points, captions and states, the
 * second sweeps round sizes in three states, and the last shows that checking alters the face only
 * after SetCheckedLook.
 */
#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The buttons' look as it was first given, as style sheets. The painted buttons must give the
// very same pixels in every state, so that no screen changes.
const char* const PlainSheet =
    "QPushButton { color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
    "#ffffff, stop:1 #c8d8c8); border: 1px solid #406040; border-radius: 6px; padding: 2px; }"
    "QPushButton:pressed { background: #a0c0a0; }"
    "QPushButton:disabled { color: #909090; background: #e0e0e0; border-color: #a0a0a0; }";
// Appended after PlainSheet, so these :checked rules only add to the plain rules.
const char* const PressedInSheet =
    "QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #90b090, "
    "stop:1 #c8e0c8); border: 2px solid #204020; }";
const char* const SelectedSheet =
    "QPushButton:checked { color: white; background: #2f7f2f; border: 2px solid #103010; }";
// The round test passes half the size, which turns the rounded rectangle into a circle (57 gives
// 28).
QString RoundSheet(int radius) {
    return QStringLiteral("QPushButton { border: 2px solid #306030; border-radius: %1px; "
                          "background: qradialgradient(cx:0.4, cy:0.35, radius:0.8, stop:0 "
                          "#ffffff, stop:1 #90c090); }"
                          "QPushButton:pressed { background: #70a070; }"
                          "QPushButton:disabled { background: #d0d0d0; border-color: #a0a0a0; }")
        .arg(radius);
}

// Drawn anew for each button, so both buttons of a pair get an identical picture.
QIcon Picture() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 60));
    p.drawEllipse(8, 8, 48, 48);
    return QIcon(pixmap);
}

enum class State { Normal, Pressed, Disabled, Checked, CheckedPressed, CheckedDisabled, Default };

// setCheckable comes before setChecked because Qt ignores setChecked on a button that is not
// checkable; for the non-checkable "plain" kind, the checked states thus show as unchecked.
void Put(QPushButton* button, State state, bool checkable) {
    button->setCheckable(checkable);
    button->setDown(state == State::Pressed || state == State::CheckedPressed);
    button->setEnabled(state != State::Disabled && state != State::CheckedDisabled);
    button->setChecked(state == State::Checked || state == State::CheckedPressed ||
                       state == State::CheckedDisabled);
    button->setDefault(state == State::Default);
}

// Pixels in which the two buttons differ, each as the screen shows it over its panel (a grab of
// the button alone would fill its background with its own palette first).
int DifferingPixels(QPushButton* painted, QPushButton* styled) {
    // Grabs the parent over the button's rectangle, so the panel's colour shows under rounded
    // corners.
    const QImage a = painted->parentWidget()->grab(painted->geometry()).toImage();
    const QImage b = styled->parentWidget()->grab(styled->geometry()).toImage();
    // -1 for unequal sizes, which the callers' EXPECT_EQ against 0 then reports as a failure.
    if (a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

struct Panel {
    Panel() {
        widget.resize(400, 120);
        // Without auto-fill the panel would not paint DarkGreen, and the corners would show
        // something else.
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, Screen::DarkGreen);
        palette.setColor(QPalette::ButtonText, Qt::white); // the panels' captions are white
        widget.setPalette(palette);
    }
    QWidget widget;
};

} // namespace

// Every size the screens use (and corners that no longer fit), captions with Czech letters and
// a mnemonic, every state and both checked looks: the same pixels as the style sheets gave.
TEST(Buttons, PaintedButtonsLookExactlyAsTheirStyleSheetsDid) {
    // The last sizes are too small for the rounded corners, so clipping is compared too.
    const QSize sizes[] = {{118, 40}, {177, 40}, {64, 56}, {45, 45}, {30, 20}, {10, 8}};
    const double points[] = {9, 11, 14};
    // Covers a plain word, a long caption with a diacritic, a mnemonic ampersand, an empty caption
    // and a single letter.
    const char* captions[] = {"Vyber", "Opak.měř.", "&Zavřít", "", "Ř"};
    const State states[] = {State::Normal,  State::Pressed,        State::Disabled,
                            State::Checked, State::CheckedPressed, State::CheckedDisabled,
                            State::Default};
    struct Kind {
        const char* name;
        const char* sheet;
        bool checkable;
        bool setChecked;
        Buttons::CheckedLook look;
    } kinds[] = {{"plain", "", false, false, Buttons::CheckedLook::PressedIn},
                 {"pressed in", PressedInSheet, true, true, Buttons::CheckedLook::PressedIn},
                 {"selected", SelectedSheet, true, true, Buttons::CheckedLook::Selected}};
    int compared = 0;
    for (const Kind& kind : kinds)
        for (QSize size : sizes)
            for (double point : points)
                for (const char* caption : captions)
                    for (State state : states) {
                        // A fresh panel per case owns both buttons as their parent, so nothing
                        // carries over to the next case.
                        Panel panel;
                        const QRect rect(QPoint(5, 5), size);
                        QPushButton* painted = Buttons::Make(&panel.widget, QStringLiteral("a"),
                                                             QString::fromUtf8(caption), rect);
                        if (kind.setChecked)
                            Buttons::SetCheckedLook(painted, kind.look);
                        auto* styled = new QPushButton(QString::fromUtf8(caption), &panel.widget);
                        styled->setGeometry(rect.translated(200, 0));
                        // Keeps focus out of the comparison on the styled side.
                        styled->setFocusPolicy(Qt::NoFocus);
                        styled->setStyleSheet(QString::fromLatin1(PlainSheet) +
                                              QString::fromLatin1(kind.sheet));
                        for (QPushButton* b : {painted, styled}) {
                            b->setFont(Screen::UiFont(point, true));
                            Put(b, state, kind.checkable);
                        }
                        // Icons are compared only in the normal state at width 118, to keep the
                        // sweep short.
                        if (state == State::Normal && size.width() == 118) {
                            painted->setIcon(Picture());
                            styled->setIcon(Picture());
                        }
                        panel.widget.show();
                        EXPECT_EQ(DifferingPixels(painted, styled), 0)
                            << kind.name << ' ' << size.width() << 'x' << size.height() << ' '
                            << point << "pt \"" << caption << "\" state " << int(state);
                        ++compared;
                    }
    // 3 kinds × 6 sizes × 3 points × 5 captions × 7 states give 1890 comparisons; the bound fails
    // if the loops ever run far fewer.
    EXPECT_GT(compared, 500);
}

TEST(Buttons, RoundButtonsLookExactlyAsTheirStyleSheetsDid) {
    for (int size : {57, 40, 64})
        for (State state : {State::Normal, State::Pressed, State::Disabled}) {
            Panel panel;
            const QRect rect(5, 5, size, size);
            QPushButton* painted =
                Buttons::MakeRound(&panel.widget, QStringLiteral("a"), Picture(), rect, QString());
            auto* styled = new QPushButton(&panel.widget);
            styled->setGeometry(rect.translated(200, 0));
            styled->setFocusPolicy(Qt::NoFocus);
            styled->setIcon(Picture());
            // QSize times a double rounds each side: 57 × 0.7 = 39.9 gives a 40×40 icon.
            styled->setIconSize(rect.size() * 0.7);
            styled->setStyleSheet(RoundSheet(size / 2));
            // Round buttons are never checkable, so only the three unchecked states are compared.
            Put(painted, state, false);
            Put(styled, state, false);
            panel.widget.show();
            EXPECT_EQ(DifferingPixels(painted, styled), 0) << size << " state " << int(state);
        }
}

// Checking changes the face only where a checked look was given.
TEST(Buttons, ACheckedButtonWithoutACheckedLookLooksAsAnUncheckedOne) {
    Panel panel;
    QPushButton* checked = Buttons::Make(&panel.widget, QStringLiteral("a"), QStringLiteral("Caps"),
                                         QRect(5, 5, 80, 40));
    QPushButton* unchecked = Buttons::Make(&panel.widget, QStringLiteral("b"),
                                           QStringLiteral("Caps"), QRect(205, 5, 80, 40));
    // Only the first button is checked; the second keeps its defaults.
    Put(checked, State::Checked, true);
    panel.widget.show();
    EXPECT_EQ(DifferingPixels(checked, unchecked), 0);
    Buttons::SetCheckedLook(checked, Buttons::CheckedLook::PressedIn);
    // Once a checked look is set, the same checked state must differ in more than 100 pixels.
    EXPECT_GT(DifferingPixels(checked, unchecked), 100);
}
