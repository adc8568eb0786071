#include "platform/keys/pc_keyboard.hpp"

#include <array>

#include "platform/keys/utf8_reader.hpp"
#include "runtime/code_page.hpp"

namespace trazolin {
namespace {

using P = KeyPlace;

constexpr std::uint8_t noCharacter = 0x00;
// The character code the 101/102-key keyboard gives the separate cursor block.
constexpr std::uint8_t cursorBlockCharacter = 0xE0;

constexpr int offset(KeyPlace place, KeyPlace first) { return static_cast<int>(place) - static_cast<int>(first); }
constexpr bool within(KeyPlace place, KeyPlace first, KeyPlace last) {
    return place >= first && place <= last;
}

// The PC scan code (set 1) of a key by its place; 0 for keys a PC keyboard lacks.
std::uint8_t pcScanCode(KeyPlace place) {
    static constexpr std::array<std::uint8_t, 26> letters{
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
    };
    if (within(place, P::a, P::z)) return letters[static_cast<std::size_t>(offset(place, P::a))];
    if (within(place, P::digit1, P::digit0)) return static_cast<std::uint8_t>(0x02 + offset(place, P::digit1));
    if (within(place, P::f1, P::f10)) return static_cast<std::uint8_t>(0x3B + offset(place, P::f1));
    switch (place) {
        case P::escape: return 0x01;
        case P::minus: return 0x0C;
        case P::equals: return 0x0D;
        case P::backspace: return 0x0E;
        case P::tab: return 0x0F;
        case P::leftBracket: return 0x1A;
        case P::rightBracket: return 0x1B;
        case P::enter: return 0x1C;
        case P::keypadEnter: return 0x1C;
        case P::semicolon: return 0x27;
        case P::apostrophe: return 0x28;
        case P::grave: return 0x29;
        case P::backslash: return 0x2B;
        case P::nonUsHash: return 0x2B;
        case P::comma: return 0x33;
        case P::period: return 0x34;
        case P::slash: return 0x35;
        case P::keypadMultiply: return 0x37;
        case P::space: return 0x39;
        case P::keypad7: case P::home: return 0x47;
        case P::keypad8: case P::up: return 0x48;
        case P::keypad9: case P::pageUp: return 0x49;
        case P::keypadMinus: return 0x4A;
        case P::keypad4: case P::left: return 0x4B;
        case P::keypad5: return 0x4C;
        case P::keypad6: case P::right: return 0x4D;
        case P::keypadPlus: return 0x4E;
        case P::keypad1: case P::end: return 0x4F;
        case P::keypad2: case P::down: return 0x50;
        case P::keypad3: case P::pageDown: return 0x51;
        case P::keypad0: case P::insert: return 0x52;
        case P::keypadPeriod: case P::del: return 0x53;
        case P::nonUsBackslash: return 0x56;
        case P::keypadDivide: return 0x35;
        default: return 0;
    }
}

bool isKeypadCursorKey(KeyPlace place) { return within(place, P::keypad1, P::keypadPeriod); }
bool isCursorBlockKey(KeyPlace place) { return within(place, P::insert, P::up); }

// The cursor keys (by their unshifted scan code 47..53) with Ctrl and with Alt, as the BIOS
// reports them; most of them stand outside the table of keys that give a string.
std::uint8_t cursorScanCode(std::uint8_t scan, bool ctrl, bool alt) {
    if (alt) return static_cast<std::uint8_t>(scan + 0x50);  // Alt+Home 97 .. Alt+Del A3
    if (!ctrl) return scan;
    switch (scan) {
        case 0x47: return 0x77;  // Home
        case 0x48: return 0x8D;  // Up
        case 0x49: return 0x84;  // PgUp
        case 0x4B: return 0x73;  // Left
        case 0x4C: return 0x8F;  // the keypad's centre
        case 0x4D: return 0x74;  // Right
        case 0x4F: return 0x75;  // End
        case 0x50: return 0x91;  // Down
        case 0x51: return 0x76;  // PgDn
        case 0x52: return 0x92;  // Ins
        case 0x53: return 0x93;  // Del
        default: return scan;
    }
}

std::uint8_t functionKeyScanCode(KeyPlace place, bool shift, bool ctrl, bool alt) {
    if (within(place, P::f1, P::f10)) {
        const int first = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
        return static_cast<std::uint8_t>(first + offset(place, P::f1));
    }
    const int first = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
    return static_cast<std::uint8_t>(first + offset(place, P::f11));
}

Keystroke withScan(std::uint8_t character, KeyPlace place) { return {character, pcScanCode(place)}; }

// The first character of `text` in code page 437, if it has one.
std::optional<std::uint8_t> firstCp437(std::string_view text) {
    const std::optional<char32_t> character = Utf8Reader(text).next();
    if (!character) return std::nullopt;
    return unicodeToCp437(*character);
}

std::optional<Keystroke> typedCharacter(const PlacedKeyPress& press) {
    const std::optional<std::uint8_t> character = firstCp437(press.text);
    // Control characters come from the key itself, never from text.
    if (!character || *character < 0x20 || *character == 0x7F) return std::nullopt;
    return withScan(*character, press.place);
}

constexpr char32_t lowerLatin(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

// AltGr (Right Alt on most layouts beyond US English) types the characters of a third level;
// a Right Alt that leaves the key's own character unchanged is an Alt.
bool isAltGr(const PlacedKeyPress& press) {
    if (press.modifiers.altGr) return true;
    if (!press.modifiers.rightAlt || press.text.empty()) return false;
    const std::optional<char32_t> typed = Utf8Reader(press.text).next();
    if (!typed) return false;
    return lowerLatin(*typed) != lowerLatin(press.layoutCharacter);
}

std::optional<Keystroke> keypadKey(const PlacedKeyPress& press, bool shift, bool ctrl, bool alt) {
    const std::uint8_t scan = pcScanCode(press.place);
    // Alt with keypad digits composes a character code on a PC; that is not modelled.
    if (alt) return std::nullopt;
    if (ctrl) return Keystroke{noCharacter, cursorScanCode(scan, true, false)};
    // Shift turns the keypad the other way for as long as it is held.
    if (press.modifiers.numLock != shift) {
        if (press.place == P::keypadPeriod) {
            // Some layouts put a comma there; the text tells.
            if (const auto typed = typedCharacter(press)) return typed;
            return Keystroke{'.', scan};
        }
        const int digit = press.place == P::keypad0 ? 0 : offset(press.place, P::keypad1) + 1;
        return Keystroke{static_cast<std::uint8_t>('0' + digit), scan};
    }
    return Keystroke{noCharacter, scan};  // the centre key's 4C gives no string
}

std::optional<Keystroke> keypadOperator(const PlacedKeyPress& press, bool ctrl, bool alt) {
    struct Codes {
        KeyPlace key;
        char character;
        std::uint8_t withCtrl;
        std::uint8_t withAlt;
    };
    static constexpr std::array<Codes, 4> operators{{
        {P::keypadDivide, '/', 0x95, 0xA4},
        {P::keypadMultiply, '*', 0x96, 0x37},
        {P::keypadMinus, '-', 0x8E, 0x4A},
        {P::keypadPlus, '+', 0x90, 0x4E},
    }};
    for (const Codes& codes : operators) {
        if (codes.key != press.place) continue;
        if (alt) return Keystroke{noCharacter, codes.withAlt};
        if (ctrl) return Keystroke{noCharacter, codes.withCtrl};
        return withScan(static_cast<std::uint8_t>(codes.character), press.place);
    }
    return std::nullopt;
}

// Keys whose meaning does not depend on the layout's characters.
std::optional<Keystroke> editingKey(KeyPlace place, bool shift, bool ctrl, bool alt) {
    const std::uint8_t scan = pcScanCode(place);
    switch (place) {
        case P::escape:
            return alt ? Keystroke{noCharacter, scan} : Keystroke{27, scan};
        case P::backspace:
            if (alt) return Keystroke{noCharacter, scan};
            return Keystroke{static_cast<std::uint8_t>(ctrl ? 0x7F : 8), scan};
        case P::tab:
            if (alt) return Keystroke{noCharacter, 0xA5};
            if (ctrl) return Keystroke{noCharacter, 0x94};
            return shift ? Keystroke{noCharacter, scan} : Keystroke{9, scan};
        case P::enter:
            if (alt) return Keystroke{noCharacter, scan};
            return Keystroke{static_cast<std::uint8_t>(ctrl ? 10 : 13), scan};
        case P::keypadEnter:
            if (alt) return Keystroke{noCharacter, 0xA6};
            return Keystroke{static_cast<std::uint8_t>(ctrl ? 10 : 13), cursorBlockCharacter};
        case P::printScreen:
            // Alone it prints the screen, with Alt it is SysRq: neither reaches the queue.
            if (ctrl && !alt) return Keystroke{noCharacter, 0x72};
            return std::nullopt;
        case P::pause:
            // Ctrl+Break; Pause alone holds the machine and types nothing.
            if (ctrl) return Keystroke{noCharacter, 0x00};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Ctrl with a key of the typing area: the control codes of letters and of a few symbols.
std::optional<Keystroke> controlKey(const PlacedKeyPress& press) {
    const std::uint8_t scan = pcScanCode(press.place);
    char32_t letter = lowerLatin(press.layoutCharacter);
    // A layout without Latin letters: the key's place decides.
    if ((letter < U'a' || letter > U'z') && within(press.place, P::a, P::z)) {
        letter = U'a' + static_cast<char32_t>(offset(press.place, P::a));
    }
    if (letter >= U'a' && letter <= U'z') {
        return Keystroke{static_cast<std::uint8_t>(letter - U'a' + 1), scan};
    }
    switch (press.place) {
        case P::digit2: return Keystroke{noCharacter, 0x03};
        case P::digit6: return Keystroke{0x1E, scan};
        case P::minus: return Keystroke{0x1F, scan};
        case P::leftBracket: return Keystroke{0x1B, scan};
        case P::rightBracket: return Keystroke{0x1D, scan};
        case P::backslash: return Keystroke{0x1C, scan};
        case P::space: return Keystroke{' ', scan};
        default: return std::nullopt;
    }
}

// Alt with a key of the typing area: letters by their place, the digit row 78..83, others
// their own scan code (which gives no string).
std::optional<Keystroke> altKey(const PlacedKeyPress& press) {
    const std::uint8_t scan = pcScanCode(press.place);
    if (within(press.place, P::digit1, P::digit0)) {
        return Keystroke{noCharacter, static_cast<std::uint8_t>(0x78 + offset(press.place, P::digit1))};
    }
    if (press.place == P::minus) return Keystroke{noCharacter, 0x82};
    if (press.place == P::equals) return Keystroke{noCharacter, 0x83};
    if (press.place == P::space) return Keystroke{' ', scan};
    if (scan == 0) return std::nullopt;
    return Keystroke{noCharacter, scan};
}

} // namespace

bool isModifierKey(KeyPlace place) { return place >= P::leftCtrl; }

std::optional<Keystroke> keystrokeFor(const PlacedKeyPress& press) {
    const KeyPlace key = press.place;
    if (isModifierKey(key)) return std::nullopt;
    const bool altGr = isAltGr(press);
    const bool shift = press.modifiers.shift;
    const bool ctrl = press.modifiers.ctrl;
    const bool alt = !altGr && press.modifiers.alt;

    if (isKeypadCursorKey(key)) return keypadKey(press, shift, ctrl, alt);
    if (isCursorBlockKey(key)) return Keystroke{cursorBlockCharacter, cursorScanCode(pcScanCode(key), ctrl, alt)};
    if (within(key, P::f1, P::f12)) return Keystroke{noCharacter, functionKeyScanCode(key, shift, ctrl, alt)};
    if (const auto keypad = keypadOperator(press, ctrl, alt)) return keypad;
    if (const auto editing = editingKey(key, shift, ctrl, alt)) return editing;
    if (key == P::printScreen || key == P::pause) return std::nullopt;

    // The typing area. Ctrl+Alt types nothing on a PC.
    if (ctrl && alt) return std::nullopt;
    if (ctrl) return controlKey(press);
    if (alt) return altKey(press);
    return typedCharacter(press);
}

std::optional<Keystroke> keystrokeForText(char32_t character) {
    const std::optional<std::uint8_t> code = unicodeToCp437(character);
    if (!code || *code < 0x20 || *code == 0x7F) return std::nullopt;
    return Keystroke{*code, 0};
}

} // namespace trazolin
