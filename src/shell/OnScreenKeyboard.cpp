#include "shell/OnScreenKeyboard.h"

#include "core/AppState.h"
#include "core/OnScreenKeys.h"

namespace {

// Places in twips. Square keys 615 wide and high, 735 apart; the rows are staggered like a
// typewriter's, the wide keys fill the row ends.
constexpr int Margin = 120;
constexpr int Pitch = 735;
constexpr int Square = OnScreenKeyboard::SquareKeyTwips;
constexpr int RightEnd = OnScreenKeyboard::WidthTwips - Margin;

constexpr int RowTop(int row) {
    return Margin + (row - 1) * Pitch;
}

std::vector<OnScreenKeyboard::Key> BuildKeys() {
    std::vector<OnScreenKeyboard::Key> keys;
    auto square = [&keys](int row, int left, const std::vector<int>& codes) {
        int x = left;
        for (int code : codes) {
            keys.push_back({code, row, x, RowTop(row), Square, Square});
            x += Pitch;
        }
        return x; // where the next key of the row would start
    };
    auto wide = [&keys](int row, int code, int left, int right) {
        keys.push_back({code, row, left, RowTop(row), right - left, Square});
    };
    using namespace OnScreenKeys;

    // 1: digits and "-", wide "Back" at the right end.
    int next = square(1, Margin, {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-'});
    wide(1, Back, next, RightEnd);

    // 2: "Esc", the letters Q..P, "(".
    square(2, Margin + Pitch / 2, {Esc, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '('});

    // 3: wide "Tab", the letters A..L, ")", wide "Enter" at the right end.
    const int homeRow = Margin + Pitch / 2 + Pitch + Pitch / 4;
    wide(3, Tab, Margin, homeRow - (Pitch - Square));
    next = square(3, homeRow, {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', ')'});
    const int enterLeft = next;
    wide(3, Enter, enterLeft, RightEnd);

    // 4: "\", the letters Z..M, ",", ".", "/".
    const int zColumn = homeRow + Pitch / 2;
    square(4, zColumn - Pitch, {'\\', 'Z', 'X', 'C', 'V', 'B', 'N', 'M', ',', '.', '/'});

    // 5: the "Caps" toggle, the long "Space", the "EN" toggle under "Enter".
    wide(5, Caps, Margin, Margin + 1350);
    wide(5, Space, zColumn, zColumn + 8 * Pitch + Square);
    wide(5, Lang, enterLeft, RightEnd);
    return keys;
}

} // namespace

OnScreenKeyboard::OnScreenKeyboard(AppState& state, Beeper beep)
    : state_(state), beep_(std::move(beep)) {}

const std::vector<OnScreenKeyboard::Key>& OnScreenKeyboard::Keys() {
    static const std::vector<Key> keys = BuildKeys();
    return keys;
}

const OnScreenKeyboard::Key* OnScreenKeyboard::FindKey(int code) {
    for (const Key& key : Keys())
        if (key.code == code)
            return &key;
    return nullptr;
}

QString OnScreenKeyboard::Caption(int code) const {
    if (!FindKey(code))
        return QString();
    return OnScreenKeys::Caption(code, CapsDown(), CzechDown());
}

bool OnScreenKeyboard::CapsDown() const {
    return state_.keyboard.CapsOn != 0;
}

bool OnScreenKeyboard::CzechDown() const {
    return state_.keyboard.CzechLayout != 0;
}

void OnScreenKeyboard::KeyPress(int code) {
    if (beep_)
        beep_(200, 70);
    if (code == OnScreenKeys::Caps || code == OnScreenKeys::Lang || !FindKey(code))
        return;
    // A service field being edited takes the keys; otherwise the register's active kit field.
    if (state_.service.ServiceEditing == -1) {
        if (serviceField_)
            serviceField_(state_.service.ServiceFieldIndex, code);
    } else if (state_.service.ServiceEditing == 0) {
        if (kitField_)
            kitField_(state_.kits.ActiveKitField, code);
    }
}

void OnScreenKeyboard::CapsClicked(bool down) {
    state_.keyboard.CapsOn = down ? -1 : 0;
}

void OnScreenKeyboard::LangClicked(bool down) {
    state_.keyboard.CzechLayout = down ? -1 : 0;
}
