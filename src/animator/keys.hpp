#pragma once
// The animator's keys, in the one table that the step loop, the invariants, the fuzzers and the
// tests all read: the four that move the shape, "5" that holds it and "n" that renews the
// pattern (the six headings), "c" that switches the tones, and keys of each kind that it does
// not use, any of which ends the run.

#include <array>
#include <span>

#include "runtime/keyboard.hpp"

namespace trazolin::keys {

inline constexpr KeyString up = KeyString::character('8');
inline constexpr KeyString down = KeyString::character('2');
inline constexpr KeyString left = KeyString::character('4');
inline constexpr KeyString right = KeyString::character('6');
inline constexpr KeyString hold = KeyString::character('5');
inline constexpr KeyString newPattern = KeyString::character('n');
inline constexpr KeyString tones = KeyString::character('c');

inline constexpr std::array<KeyString, 4> moving{up, down, left, right};
inline constexpr std::array<KeyString, 6> headings{up, down, left, right, hold, newPattern};
// Every key a handler consumes: none of them ever stays pending.
inline constexpr std::array<KeyString, 7> used{up, down, left, right, hold, newPattern, tones};
// Keys that end the run: capitals of the used letters, a space, Esc, Ctrl+C and the Up arrow.
inline constexpr std::array<KeyString, 6> ending{KeyString::character('N'), KeyString::character('C'),
                                                 KeyString::character(' '), KeyString::character(0x1B),
                                                 KeyString::character(0x03), KeyString::extended(0x48)};

constexpr bool isOneOf(KeyString key, std::span<const KeyString> table) {
    for (const KeyString& entry : table) {
        if (entry == key) return true;
    }
    return false;
}
constexpr bool isHeading(KeyString key) { return isOneOf(key, headings); }
constexpr bool isUsed(KeyString key) { return isOneOf(key, used); }

} // namespace trazolin::keys
