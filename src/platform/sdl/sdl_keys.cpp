#include "platform/sdl/sdl_keys.hpp"

#include <array>

#include "runtime/code_page.hpp"

namespace trazolin {
namespace {

constexpr std::uint8_t noCharacter = 0x00;
// The character code the 101/102-key keyboard gives the separate cursor block.
constexpr std::uint8_t cursorBlockCharacter = 0xE0;

// The PC scan code (set 1) of a key by its physical position; 0 for keys a PC keyboard lacks.
std::uint8_t pcScanCode(SDL_Scancode scancode) {
    static constexpr std::array<std::uint8_t, 26> letters{
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
    };
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return letters[scancode - SDL_SCANCODE_A];
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        return static_cast<std::uint8_t>(0x02 + (scancode - SDL_SCANCODE_1));
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        return static_cast<std::uint8_t>(0x3B + (scancode - SDL_SCANCODE_F1));
    }
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE: return 0x01;
        case SDL_SCANCODE_MINUS: return 0x0C;
        case SDL_SCANCODE_EQUALS: return 0x0D;
        case SDL_SCANCODE_BACKSPACE: return 0x0E;
        case SDL_SCANCODE_TAB: return 0x0F;
        case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
        case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
        case SDL_SCANCODE_RETURN: return 0x1C;
        case SDL_SCANCODE_KP_ENTER: return 0x1C;
        case SDL_SCANCODE_SEMICOLON: return 0x27;
        case SDL_SCANCODE_APOSTROPHE: return 0x28;
        case SDL_SCANCODE_GRAVE: return 0x29;
        case SDL_SCANCODE_BACKSLASH: return 0x2B;
        case SDL_SCANCODE_NONUSHASH: return 0x2B;
        case SDL_SCANCODE_COMMA: return 0x33;
        case SDL_SCANCODE_PERIOD: return 0x34;
        case SDL_SCANCODE_SLASH: return 0x35;
        case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
        case SDL_SCANCODE_SPACE: return 0x39;
        case SDL_SCANCODE_KP_7: case SDL_SCANCODE_HOME: return 0x47;
        case SDL_SCANCODE_KP_8: case SDL_SCANCODE_UP: return 0x48;
        case SDL_SCANCODE_KP_9: case SDL_SCANCODE_PAGEUP: return 0x49;
        case SDL_SCANCODE_KP_MINUS: return 0x4A;
        case SDL_SCANCODE_KP_4: case SDL_SCANCODE_LEFT: return 0x4B;
        case SDL_SCANCODE_KP_5: return 0x4C;
        case SDL_SCANCODE_KP_6: case SDL_SCANCODE_RIGHT: return 0x4D;
        case SDL_SCANCODE_KP_PLUS: return 0x4E;
        case SDL_SCANCODE_KP_1: case SDL_SCANCODE_END: return 0x4F;
        case SDL_SCANCODE_KP_2: case SDL_SCANCODE_DOWN: return 0x50;
        case SDL_SCANCODE_KP_3: case SDL_SCANCODE_PAGEDOWN: return 0x51;
        case SDL_SCANCODE_KP_0: case SDL_SCANCODE_INSERT: return 0x52;
        case SDL_SCANCODE_KP_PERIOD: case SDL_SCANCODE_DELETE: return 0x53;
        case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
        case SDL_SCANCODE_KP_DIVIDE: return 0x35;
        default: return 0;
    }
}

bool isKeypadCursorKey(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) ||
           scancode == SDL_SCANCODE_KP_PERIOD;
}

bool isCursorBlockKey(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_INSERT: case SDL_SCANCODE_HOME: case SDL_SCANCODE_PAGEUP:
        case SDL_SCANCODE_DELETE: case SDL_SCANCODE_END: case SDL_SCANCODE_PAGEDOWN:
        case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_LEFT: case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_UP:
            return true;
        default:
            return false;
    }
}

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

std::uint8_t functionKeyScanCode(SDL_Scancode scancode, bool shift, bool ctrl, bool alt) {
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        const int index = scancode - SDL_SCANCODE_F1;
        const int first = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
        return static_cast<std::uint8_t>(first + index);
    }
    const int index = scancode - SDL_SCANCODE_F11;
    const int first = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
    return static_cast<std::uint8_t>(first + index);
}

Keystroke withScan(std::uint8_t character, SDL_Scancode scancode) {
    return {character, pcScanCode(scancode)};
}

// The first character of `text` in code page 437, if it has one.
std::optional<std::uint8_t> firstCp437(std::string_view text) {
    const std::optional<char32_t> character = Utf8Reader(text).next();
    if (!character) return std::nullopt;
    return unicodeToCp437(*character);
}

std::optional<Keystroke> typedCharacter(const KeyPress& press) {
    const std::optional<std::uint8_t> character = firstCp437(press.text);
    // Control characters come from the key itself, never from text.
    if (!character || *character < 0x20 || *character == 0x7F) return std::nullopt;
    return withScan(*character, press.scancode);
}

// AltGr (Right Alt on most layouts beyond US English) types the characters of a third level;
// a Right Alt that leaves the key's own character unchanged is an Alt.
bool isAltGr(const KeyPress& press) {
    if ((press.modifiers & KMOD_MODE) != 0) return true;
    if ((press.modifiers & KMOD_RALT) == 0 || press.text.empty()) return false;
    const std::optional<char32_t> typed = Utf8Reader(press.text).next();
    if (!typed) return false;
    auto lower = [](char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; };
    return lower(*typed) != lower(static_cast<char32_t>(press.keycode));
}

std::optional<Keystroke> keypadKey(const KeyPress& press, bool shift, bool ctrl, bool alt) {
    const std::uint8_t scan = pcScanCode(press.scancode);
    // Alt with keypad digits composes a character code on a PC; that is not modelled.
    if (alt) return std::nullopt;
    if (ctrl) return Keystroke{noCharacter, cursorScanCode(scan, true, false)};
    const bool numLock = (press.modifiers & KMOD_NUM) != 0;
    // Shift turns the keypad the other way for as long as it is held.
    if (numLock != shift) {
        if (press.scancode == SDL_SCANCODE_KP_PERIOD) {
            // Some layouts put a comma there; the text tells.
            if (const auto typed = typedCharacter(press)) return typed;
            return Keystroke{'.', scan};
        }
        const int digit = press.scancode == SDL_SCANCODE_KP_0 ? 0 : press.scancode - SDL_SCANCODE_KP_1 + 1;
        return Keystroke{static_cast<std::uint8_t>('0' + digit), scan};
    }
    return Keystroke{noCharacter, scan};  // the centre key's 4C gives no string
}

std::optional<Keystroke> keypadOperator(const KeyPress& press, bool ctrl, bool alt) {
    struct Codes {
        SDL_Scancode key;
        char character;
        std::uint8_t withCtrl;
        std::uint8_t withAlt;
    };
    static constexpr std::array<Codes, 4> operators{{
        {SDL_SCANCODE_KP_DIVIDE, '/', 0x95, 0xA4},
        {SDL_SCANCODE_KP_MULTIPLY, '*', 0x96, 0x37},
        {SDL_SCANCODE_KP_MINUS, '-', 0x8E, 0x4A},
        {SDL_SCANCODE_KP_PLUS, '+', 0x90, 0x4E},
    }};
    for (const Codes& codes : operators) {
        if (codes.key != press.scancode) continue;
        if (alt) return Keystroke{noCharacter, codes.withAlt};
        if (ctrl) return Keystroke{noCharacter, codes.withCtrl};
        return withScan(static_cast<std::uint8_t>(codes.character), press.scancode);
    }
    return std::nullopt;
}

// Keys whose meaning does not depend on the layout's characters.
std::optional<Keystroke> editingKey(SDL_Scancode scancode, bool shift, bool ctrl, bool alt) {
    const std::uint8_t scan = pcScanCode(scancode);
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE:
            return alt ? Keystroke{noCharacter, scan} : Keystroke{27, scan};
        case SDL_SCANCODE_BACKSPACE:
            if (alt) return Keystroke{noCharacter, scan};
            return Keystroke{static_cast<std::uint8_t>(ctrl ? 0x7F : 8), scan};
        case SDL_SCANCODE_TAB:
            if (alt) return Keystroke{noCharacter, 0xA5};
            if (ctrl) return Keystroke{noCharacter, 0x94};
            return shift ? Keystroke{noCharacter, scan} : Keystroke{9, scan};
        case SDL_SCANCODE_RETURN:
            if (alt) return Keystroke{noCharacter, scan};
            return Keystroke{static_cast<std::uint8_t>(ctrl ? 10 : 13), scan};
        case SDL_SCANCODE_KP_ENTER:
            if (alt) return Keystroke{noCharacter, 0xA6};
            return Keystroke{static_cast<std::uint8_t>(ctrl ? 10 : 13), cursorBlockCharacter};
        case SDL_SCANCODE_PRINTSCREEN:
            // Alone it prints the screen, with Alt it is SysRq: neither reaches the queue.
            if (ctrl && !alt) return Keystroke{noCharacter, 0x72};
            return std::nullopt;
        case SDL_SCANCODE_PAUSE:
            // Ctrl+Break; Pause alone holds the machine and types nothing.
            if (ctrl) return Keystroke{noCharacter, 0x00};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Ctrl with a key of the typing area: the control codes of letters and of a few symbols.
std::optional<Keystroke> controlKey(const KeyPress& press) {
    const std::uint8_t scan = pcScanCode(press.scancode);
    SDL_Keycode letter = press.keycode;
    if (letter < SDLK_a || letter > SDLK_z) {
        // A layout without Latin letters: the key's place decides.
        if (press.scancode >= SDL_SCANCODE_A && press.scancode <= SDL_SCANCODE_Z) {
            letter = SDLK_a + (press.scancode - SDL_SCANCODE_A);
        }
    }
    if (letter >= SDLK_a && letter <= SDLK_z) {
        return Keystroke{static_cast<std::uint8_t>(letter - SDLK_a + 1), scan};
    }
    switch (press.scancode) {
        case SDL_SCANCODE_2: return Keystroke{noCharacter, 0x03};
        case SDL_SCANCODE_6: return Keystroke{0x1E, scan};
        case SDL_SCANCODE_MINUS: return Keystroke{0x1F, scan};
        case SDL_SCANCODE_LEFTBRACKET: return Keystroke{0x1B, scan};
        case SDL_SCANCODE_RIGHTBRACKET: return Keystroke{0x1D, scan};
        case SDL_SCANCODE_BACKSLASH: return Keystroke{0x1C, scan};
        case SDL_SCANCODE_SPACE: return Keystroke{' ', scan};
        default: return std::nullopt;
    }
}

// Alt with a key of the typing area: letters by their place, the digit row 78..83, others
// their own scan code (which gives no string).
std::optional<Keystroke> altKey(const KeyPress& press) {
    const std::uint8_t scan = pcScanCode(press.scancode);
    if (press.scancode >= SDL_SCANCODE_1 && press.scancode <= SDL_SCANCODE_0) {
        return Keystroke{noCharacter, static_cast<std::uint8_t>(0x78 + (press.scancode - SDL_SCANCODE_1))};
    }
    if (press.scancode == SDL_SCANCODE_MINUS) return Keystroke{noCharacter, 0x82};
    if (press.scancode == SDL_SCANCODE_EQUALS) return Keystroke{noCharacter, 0x83};
    if (press.scancode == SDL_SCANCODE_SPACE) return Keystroke{' ', scan};
    if (scan == 0) return std::nullopt;
    return Keystroke{noCharacter, scan};
}

} // namespace

std::optional<char32_t> Utf8Reader::next() {
    if (text_.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text_[0]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || static_cast<std::size_t>(length) > text_.size()) {
        text_.remove_prefix(1);
        return U'\uFFFD';
    }
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto continuation = static_cast<unsigned char>(text_[static_cast<std::size_t>(i)]);
        if ((continuation & 0xC0) != 0x80) {
            text_.remove_prefix(1);
            return U'\uFFFD';
        }
        character = (character << 6) | (continuation & 0x3F);
    }
    text_.remove_prefix(static_cast<std::size_t>(length));
    return character;
}

bool isModifierKey(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
        case SDL_SCANCODE_MODE: case SDL_SCANCODE_APPLICATION:
        case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

std::optional<Keystroke> keystrokeFor(const KeyPress& press) {
    const SDL_Scancode key = press.scancode;
    if (isModifierKey(key)) return std::nullopt;
    const bool altGr = isAltGr(press);
    const bool shift = (press.modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (press.modifiers & KMOD_CTRL) != 0;
    const bool alt = !altGr && (press.modifiers & KMOD_ALT) != 0;

    if (isKeypadCursorKey(key)) return keypadKey(press, shift, ctrl, alt);
    if (isCursorBlockKey(key)) {
        return Keystroke{cursorBlockCharacter, cursorScanCode(pcScanCode(key), ctrl, alt)};
    }
    if ((key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F12)) {
        return Keystroke{noCharacter, functionKeyScanCode(key, shift, ctrl, alt)};
    }
    if (const auto keypad = keypadOperator(press, ctrl, alt)) return keypad;
    if (const auto editing = editingKey(key, shift, ctrl, alt)) return editing;
    if (key == SDL_SCANCODE_PRINTSCREEN || key == SDL_SCANCODE_PAUSE) return std::nullopt;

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
