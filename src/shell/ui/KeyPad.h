#pragma once

#include <QWidget>

#include <map>

class QPushButton;

// The keys of the on-screen keyboard (the layout of klav, 680 x 257 px) as a widget of a dialog:
// a key acts when the finger goes down on it, "Caps" and "EN"/"CZ" switch the case and the
// layout of this pad alone. The keys never take the focus, so the field being edited keeps it and
// a hardware keyboard types into it as well.
class KeyPad final : public QWidget {
    Q_OBJECT
public:
    explicit KeyPad(QWidget* parent = nullptr);

    // The key that sends the code (OnScreenKeys); null for a code without a key.
    QPushButton* key(int code) const;

signals:
    void typed(const QString& text);
    void backspace();
    void enter();
    void escape();

private:
    void press(int code);
    void refresh();

    std::map<int, QPushButton*> keys_;
    bool capsOn_ = false;
    bool czech_ = false;
};
