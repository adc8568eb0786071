#include "platform/web/browser_keys.hpp"

#include "platform/keys/utf8_reader.hpp"

namespace trazolin {
namespace {

using P = KeyPlace;

struct NamedPlace {
    std::string_view code;
    KeyPlace place;
};

// KeyboardEvent.code names of the keys whose names follow no simple pattern.
constexpr NamedPlace namedPlaces[] = {
    {"Escape", P::escape}, {"Minus", P::minus}, {"Equal", P::equals},
    {"Backspace", P::backspace}, {"Tab", P::tab}, {"BracketLeft", P::leftBracket},
    {"BracketRight", P::rightBracket}, {"Enter", P::enter}, {"Semicolon", P::semicolon},
    {"Quote", P::apostrophe}, {"Backquote", P::grave}, {"Backslash", P::backslash},
    {"Comma", P::comma}, {"Period", P::period}, {"Slash", P::slash}, {"Space", P::space},
    {"IntlBackslash", P::nonUsBackslash}, {"Numpad1", P::keypad1}, {"Numpad2", P::keypad2},
    {"Numpad3", P::keypad3}, {"Numpad4", P::keypad4}, {"Numpad5", P::keypad5},
    {"Numpad6", P::keypad6}, {"Numpad7", P::keypad7}, {"Numpad8", P::keypad8},
    {"Numpad9", P::keypad9}, {"Numpad0", P::keypad0}, {"NumpadDecimal", P::keypadPeriod},
    {"NumpadDivide", P::keypadDivide}, {"NumpadMultiply", P::keypadMultiply},
    {"NumpadSubtract", P::keypadMinus}, {"NumpadAdd", P::keypadPlus},
    {"NumpadEnter", P::keypadEnter}, {"Insert", P::insert}, {"Home", P::home},
    {"PageUp", P::pageUp}, {"Delete", P::del}, {"End", P::end}, {"PageDown", P::pageDown},
    {"ArrowRight", P::right}, {"ArrowLeft", P::left}, {"ArrowDown", P::down},
    {"ArrowUp", P::up}, {"PrintScreen", P::printScreen}, {"Pause", P::pause},
    {"ControlLeft", P::leftCtrl}, {"ControlRight", P::rightCtrl}, {"ShiftLeft", P::leftShift},
    {"ShiftRight", P::rightShift}, {"AltLeft", P::leftAlt}, {"AltRight", P::rightAlt},
    {"MetaLeft", P::leftSystem}, {"MetaRight", P::rightSystem}, {"OSLeft", P::leftSystem},
    {"OSRight", P::rightSystem}, {"ContextMenu", P::menu}, {"CapsLock", P::capsLock},
    {"NumLock", P::numLock}, {"ScrollLock", P::scrollLock},
};

KeyPlace shifted(KeyPlace first, int by) { return static_cast<KeyPlace>(static_cast<int>(first) + by); }

// The one code point of `key` when it is a single character, which is what the press typed;
// longer values name keys that type nothing ("Enter", "Dead", "Unidentified").
std::optional<char32_t> typedCharacter(std::string_view key) {
    Utf8Reader reader(key);
    const std::optional<char32_t> first = reader.next();
    if (!first || reader.next()) return std::nullopt;
    return first;
}

constexpr char32_t lowerLatin(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

} // namespace

KeyPlace keyPlaceOfCode(std::string_view code) {
    // "KeyA".."KeyZ", "Digit0".."Digit9", "F1".."F12".
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return shifted(P::a, code[3] - 'A');
    }
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        return code[5] == '0' ? P::digit0 : shifted(P::digit1, code[5] - '1');
    }
    if ((code.size() == 2 || code.size() == 3) && code[0] == 'F') {
        int number = 0;
        for (const char c : code.substr(1)) {
            if (c < '0' || c > '9') return P::unknown;
            number = number * 10 + (c - '0');
        }
        return number >= 1 && number <= 12 && code[1] != '0' ? shifted(P::f1, number - 1) : P::unknown;
    }
    for (const NamedPlace& named : namedPlaces) {
        if (named.code == code) return named.place;
    }
    return P::unknown;
}

std::optional<Keystroke> keystrokeFor(const BrowserKeyEvent& event) {
    const std::optional<char32_t> typed = typedCharacter(event.key);
    PlacedKeyPress press;
    press.place = keyPlaceOfCode(event.code);
    press.layoutCharacter = typed ? lowerLatin(*typed) : 0;
    press.modifiers = event.modifiers;
    if (typed) press.text = event.key;
    // The browser has applied Num Lock and Shift to a keypad key already: it types a digit
    // exactly when the lock let it. That holds also where the lock's state goes unreported
    // (macOS has none, headless Chromium reports none), so the key decides.
    const bool keypadDigit = press.place >= KeyPlace::keypad1 && press.place <= KeyPlace::keypadPeriod;
    if (keypadDigit && event.key != "Unidentified") press.modifiers.numLock = typed.has_value() != press.modifiers.shift;
    return keystrokeFor(press);
}

} // namespace trazolin
