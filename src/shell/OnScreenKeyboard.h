#pragma once

#include <QString>

#include <functional>
#include <vector>

struct AppState;

// The on-screen keyboard klav without its widgets: where each key lies, what it shows in the
// keyboard's case (CapsOn) and layout (CzechLayout, both its own KeyboardState), and where a
// pressed key goes. The keyboard
// does not type itself: a key press is handed as the key's code to the key handler of the field
// that takes input, the service field being edited (ServiceEditing, ServiceFieldIndex) or the kit
// field ActiveKitField, and that handler appends the key's caption.
class OnScreenKeyboard {
public:
    // One key of lvButtons_H2: its index is the code it sends; its place is in twips inside klav.
    struct Key {
        int code;
        int row; // 1..5, top to bottom
        int left;
        int top;
        int width;
        int height;
    };

    static constexpr int WidthTwips = 10200;
    static constexpr int HeightTwips = 3855;
    static constexpr int SquareKeyTwips = 615;

    // Receives the field index and the key code.
    using FieldKeyHandler = std::function<void(int field, int keyCode)>;
    // Frequency (Hz), length (ms).
    using Beeper = std::function<void(int, int)>;

    OnScreenKeyboard(AppState& state, Beeper beep);

    // Every key, row by row from the top, left to right.
    static const std::vector<Key>& Keys();
    static const Key* FindKey(int code);

    // The caption of the key with that code in the present case and layout ("CZ"/"EN" for the
    // layout toggle); empty for a code without a key.
    QString Caption(int code) const;
    // The state the two toggles show: "Caps" down, "EN" down (showing "CZ").
    bool CapsDown() const;
    bool CzechDown() const;

    // The mouse button going down on a key: the beep, then the key to the field taking input.
    // "Caps" and "EN" send nothing; their click switches the keyboard.
    void KeyPress(int code);
    // The clicks of the two toggles, after the toggle changed its state.
    void CapsClicked(bool down);
    void LangClicked(bool down);

    void setServiceFieldHandler(FieldKeyHandler handler) { serviceField_ = std::move(handler); }
    void setKitFieldHandler(FieldKeyHandler handler) { kitField_ = std::move(handler); }

private:
    AppState& state_;
    Beeper beep_;
    FieldKeyHandler serviceField_;
    FieldKeyHandler kitField_;
};
