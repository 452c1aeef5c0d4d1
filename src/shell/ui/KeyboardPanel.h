#pragma once

#include "shell/OnScreenKeyboard.h"

#include <QObject>

#include <map>

class QFrame;
class QPushButton;
struct ShellState;

// The keys lvButtons_H2 of the on-screen keyboard, built into the main window's panel klav. A key
// acts when the mouse button (or the finger) goes down on it; "Caps" and "EN" are toggles that
// switch the captions when clicked. The keys never take the focus, so the field being edited
// keeps it, and a hardware keyboard types into it as before.
class KeyboardPanel final : public QObject {
    Q_OBJECT
public:
    KeyboardPanel(QFrame* klav, AppState& state, OnScreenKeyboard::Beeper beep);
    ~KeyboardPanel() override;

    OnScreenKeyboard& keyboard() { return keyboard_; }
    // lvButtons_H2(code); null for a code without a key.
    QPushButton* key(int code);
    // The captions and the two toggles as the keyboard's case and layout are now.
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildKeys();

    QFrame* klav_;
    OnScreenKeyboard keyboard_;
    std::map<int, QPushButton*> keys_;
};
