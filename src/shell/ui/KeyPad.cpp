/*
 * Builds one button for each key in OnScreenKeyboard::Keys at the key's twips position and maps
 * each key code to its button. Case and layout are kept in two flags that belong to this pad
 * alone. Ordinary keys act through press as soon as they go down. Caps and Lang are checkable
 * toggles that set their flag on click, and then refresh relabels every key from
 * OnScreenKeys::Caption.
 */
#include "shell/ui/KeyPad.h"

#include "core/OnScreenKeys.h"
#include "shell/OnScreenKeyboard.h"
#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QPushButton>

using Screen::Twips;
using Screen::TwipsRect;

KeyPad::KeyPad(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KeyPad"));
    setFixedSize(Twips(OnScreenKeyboard::WidthTwips), Twips(OnScreenKeyboard::HeightTwips));
    for (const OnScreenKeyboard::Key& k : OnScreenKeyboard::Keys()) {
        QPushButton* button = Buttons::Make(this, QStringLiteral("key_%1").arg(k.code), QString(),
                                            TwipsRect(k.left, k.top, k.width, k.height));
        // Keys wider than a square key, and Esc, get 11-point captions, while square keys get
        // 14-point captions.
        const bool special =
            k.width != OnScreenKeyboard::SquareKeyTwips || k.code == OnScreenKeys::Esc;
        button->setFont(Screen::UiFont(special ? 11 : 14, true));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(false);
        const int code = k.code;
        if (code == OnScreenKeys::Caps || code == OnScreenKeys::Lang) {
            // Toggles, switched by their click as the keyboard's are.
            button->setCheckable(true);
            connect(button, &QPushButton::clicked, this, [this, code](bool down) {
                (code == OnScreenKeys::Caps ? capsOn_ : czech_) = down;
                refresh();
            });
        } else {
            // pressed, not clicked, is used so that a key acts the moment the finger touches it.
            connect(button, &QPushButton::pressed, this, [this, code] { press(code); });
        }
        keys_[code] = button;
    }
    refresh();
}

QPushButton* KeyPad::key(int code) const {
    const auto it = keys_.find(code);
    return it == keys_.end() ? nullptr : it->second;
}

void KeyPad::press(int code) {
    switch (code) {
    case OnScreenKeys::Back:
        emit backspace();
        return;
    case OnScreenKeys::Enter:
        emit enter();
        return;
    case OnScreenKeys::Esc:
        emit escape();
        return;
    case OnScreenKeys::Tab:
        // Tab emits nothing, since the pad serves a single field.
        return;
    case OnScreenKeys::Space:
        emit typed(QStringLiteral(" "));
        return;
    default:
        emit typed(OnScreenKeys::Typed(code, capsOn_, czech_));
    }
}

void KeyPad::refresh() {
    for (const auto& [code, button] : keys_)
        button->setText(OnScreenKeys::Caption(code, capsOn_, czech_));
    // at() requires Keys() to contain Caps and Lang. The call in the constructor leaves both
    // unchecked, matching the false flags.
    keys_.at(OnScreenKeys::Caps)->setChecked(capsOn_);
    keys_.at(OnScreenKeys::Lang)->setChecked(czech_);
}
