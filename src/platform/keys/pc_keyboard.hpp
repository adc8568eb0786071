#pragma once
// The keystrokes of a PC keyboard (a character code, 0 or 0xE0 for none, and the scan code its
// BIOS would report) from key presses as a window system or a browser reports them: the key's
// place, what the layout puts on it, the modifiers held and the text the press typed. The one
// set of rules of every host with a keyboard.

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/keyboard.hpp"

namespace trazolin {

// A key by its place on the keyboard, whatever the layout prints on it. The runs of letters,
// digits, function keys and keypad digits are in order.
enum class KeyPlace : std::uint8_t {
    unknown,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    escape, minus, equals, backspace, tab, leftBracket, rightBracket, enter, semicolon,
    apostrophe, grave, backslash, nonUsHash, comma, period, slash, space, nonUsBackslash,
    keypad1, keypad2, keypad3, keypad4, keypad5, keypad6, keypad7, keypad8, keypad9, keypad0,
    keypadPeriod, keypadDivide, keypadMultiply, keypadMinus, keypadPlus, keypadEnter,
    insert, home, pageUp, del, end, pageDown, right, left, down, up,
    printScreen, pause,
    // Alone these type nothing.
    leftCtrl, rightCtrl, leftShift, rightShift, leftAlt, rightAlt, leftSystem, rightSystem,
    modeSwitch, menu, capsLock, numLock, scrollLock,
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;       // either Alt
    bool rightAlt = false;  // the right one, which many layouts make AltGr
    bool altGr = false;     // the layout's third level, where the system says so itself
    bool numLock = false;
};

// One press (or repeat) of a key.
struct PlacedKeyPress {
    KeyPlace place = KeyPlace::unknown;
    char32_t layoutCharacter = 0;  // what the layout puts on the key, unshifted; 0 for none
    KeyModifiers modifiers;
    std::string_view text;         // UTF-8; empty when none came
};

// The keystroke a press gives, nullopt when it types nothing. Keys that type characters take
// them from `text`: a press of such a key without text types nothing.
std::optional<Keystroke> keystrokeFor(const PlacedKeyPress& press);

// The keystroke of one character of text that came without a key press (an input method's).
std::optional<Keystroke> keystrokeForText(char32_t character);

// Shift, Ctrl, Alt, AltGr, the locks and the system keys: alone they type nothing and do not
// answer the prompt.
bool isModifierKey(KeyPlace place);

} // namespace trazolin
