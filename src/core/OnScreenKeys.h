#pragma once

#include <QString>

// The keys of the on-screen keyboard: the code a key sends and the caption it shows, which follows
// the case (CapsOn) and the layout (CzechLayout: the digit keys carry Czech letters).
namespace OnScreenKeys {

constexpr int Lang = 0; // "EN"/"CZ" toggle
constexpr int Back = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;
constexpr int Esc = 27;
constexpr int Space = 32;
constexpr int Caps = 128;

// Whether the keyboard has a key with that code.
bool IsKey(int code);
// The key's caption in the given state; empty for a code without a key.
QString Caption(int code, bool capsOn, bool czechLayout);
// The text an ordinary key types; empty for a code without a key and for the keys that type
// nothing themselves (Back, Tab, Enter, Esc, Space, Caps, EN).
QString Typed(int code, bool capsOn, bool czechLayout);

} // namespace OnScreenKeys
