#pragma once
// SDL's key and text events as the keystrokes of a PC keyboard: a character code (0 or 0xE0 for
// none) and the scan code its BIOS would report.

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/keyboard.hpp"

namespace trazolin {

// One press (or repeat) of a key, with the text SDL typed for it, if any.
struct KeyPress {
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;  // the key's physical position
    SDL_Keycode keycode = SDLK_UNKNOWN;            // what the layout puts on it
    std::uint16_t modifiers = KMOD_NONE;           // SDL_Keymod bits, Num Lock included
    std::string_view text;                         // UTF-8; empty when none came
};

// The keystroke a press gives, nullopt when it types nothing. Keys that type characters take
// them from `text`: a press of such a key without text types nothing, because its text then
// comes on its own (from an input method) and goes through keystrokeForText.
std::optional<Keystroke> keystrokeFor(const KeyPress& press);

// The keystroke of one character of text that came without a key press.
std::optional<Keystroke> keystrokeForText(char32_t character);

// Shift, Ctrl, Alt, AltGr, the locks and the system keys: alone they type nothing and do not
// answer the prompt.
bool isModifierKey(SDL_Scancode scancode);

// The code points of UTF-8 text, in order; a malformed byte stands for U+FFFD.
class Utf8Reader {
public:
    explicit Utf8Reader(std::string_view text) : text_(text) {}
    std::optional<char32_t> next();

private:
    std::string_view text_;
};

} // namespace trazolin
