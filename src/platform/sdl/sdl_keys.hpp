#pragma once
// SDL's key events as the keystrokes of a PC keyboard, by the rules every host shares
// (platform/common/pc_keyboard.hpp).

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keys/pc_keyboard.hpp"
#include "platform/keys/utf8_reader.hpp"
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

// Shift, Ctrl, Alt, AltGr, the locks and the system keys: alone they type nothing and do not
// answer the prompt.
bool isModifierKey(SDL_Scancode scancode);

} // namespace trazolin
