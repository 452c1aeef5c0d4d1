/*
 * Attaches the on-screen keyboard's keys to the existing frame klav and passes their presses to an
 * OnScreenKeyboard built on the AppState and the beeper. The panel is a child of the frame, so it
 * is destroyed together with it. The keys are built lazily, at most once, on the first Show of the
 * frame or the first key() call. Refresh copies the captions and the toggle states from the
 * keyboard model, whose case and layout can change without the buttons being involved.
 */
#include "shell/ui/KeyboardPanel.h"

#include "core/OnScreenKeys.h"
#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QEvent>
#include <QFrame>
#include <QPushButton>

using Screen::TwipsRect;

KeyboardPanel::KeyboardPanel(QFrame* klav, AppState& state, OnScreenKeyboard::Beeper beep)
    : QObject(klav), klav_(klav), keyboard_(state, std::move(beep)) {
    // The keys are built when the keyboard is first shown or a key is first asked for: the
    // program starts without them.
    klav_->installEventFilter(this);
}

void KeyboardPanel::BuildKeys() {
    if (!keys_.empty())
        return;
    for (const OnScreenKeyboard::Key& k : OnScreenKeyboard::Keys()) {
        QPushButton* button = Buttons::Make(klav_, QStringLiteral("lvButtons_H2_%1").arg(k.code),
                                            QString(), TwipsRect(k.left, k.top, k.width, k.height));
        const bool special =
            k.width != OnScreenKeyboard::SquareKeyTwips || k.code == OnScreenKeys::Esc;
        button->setFont(Screen::UiFont(special ? 11 : 14, true));
        button->setAutoRepeat(false);
        const int code = k.code;
        // Every key reports its press to the model, including Caps and Lang. The toggles also
        // report their clicked state, so a Caps tap calls KeyPress first and then CapsClicked.
        connect(button, &QPushButton::pressed, this, [this, code] { keyboard_.KeyPress(code); });
        if (code == OnScreenKeys::Caps || code == OnScreenKeys::Lang) {
            button->setCheckable(true);
            Buttons::SetCheckedLook(button, Buttons::CheckedLook::PressedIn);
            connect(button, &QPushButton::clicked, this, [this, code](bool down) {
                if (code == OnScreenKeys::Caps)
                    keyboard_.CapsClicked(down);
                else
                    keyboard_.LangClicked(down);
                Refresh();
            });
        }
        // Built while the keyboard is being shown: shown with it.
        if (klav_->isVisible())
            button->show();
        keys_[code] = button;
    }
    Refresh();
}

KeyboardPanel::~KeyboardPanel() = default;

QPushButton* KeyboardPanel::key(int code) {
    BuildKeys();
    const auto it = keys_.find(code);
    return it == keys_.end() ? nullptr : it->second;
}

// Refresh does nothing until the keys exist. Only captions that have changed are set, which avoids
// needless relabelling.
void KeyboardPanel::Refresh() {
    if (keys_.empty())
        return;
    for (const auto& [code, button] : keys_) {
        const QString caption = keyboard_.Caption(code);
        // Only a changed caption is written to its button.
        if (button->text() != caption)
            button->setText(caption);
    }
    keys_.at(OnScreenKeys::Caps)->setChecked(keyboard_.CapsDown());
    keys_.at(OnScreenKeys::Lang)->setChecked(keyboard_.CzechDown());
}

bool KeyboardPanel::eventFilter(QObject* watched, QEvent* event) {
    // Start-up sets the case and layout after the keys were built: show them as they are.
    if (watched == klav_ && event->type() == QEvent::Show) {
        // BuildKeys refreshes only on the show that builds the keys. The Refresh that follows
        // covers every later show.
        BuildKeys();
        Refresh();
    }
    return QObject::eventFilter(watched, event);
}
