#pragma once
// The page's keydown events as the keystrokes of a PC keyboard, by the rules every host shares
// (platform/common/pc_keyboard.hpp): the key's place from KeyboardEvent.code, the character
// from KeyboardEvent.key, the modifiers and Num Lock from the event's modifier state (for the
// keypad's digit keys, from what their key shows the lock did).

#include <optional>
#include <string_view>

#include "platform/keys/pc_keyboard.hpp"
#include "runtime/keyboard.hpp"

namespace trazolin {

struct BrowserKeyEvent {
    std::string_view code;  // the key's place: "KeyN", "Numpad8", "ArrowUp", "ShiftLeft"
    std::string_view key;   // UTF-8: the character typed ("n", "N", "8"), or a name ("ArrowUp")
    KeyModifiers modifiers;
};

// The key's place named by a KeyboardEvent.code; unknown for codes a PC keyboard lacks.
KeyPlace keyPlaceOfCode(std::string_view code);

// The keystroke a keydown gives, nullopt when it types nothing.
std::optional<Keystroke> keystrokeFor(const BrowserKeyEvent& event);

} // namespace trazolin
