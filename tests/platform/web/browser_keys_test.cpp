/*
 * Checks the way from a browser's keydown to the string the animator gets when it polls the
 * keyboard. pollsGive runs each event through keystrokeFor, a fresh KeyboardQueue and
 * takeKeyString, and the tables list the expected result by kind of key. A last test covers
 * keyPlaceOfCode, which turns a browser's code name into a place on a PC keyboard.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "case_names.hpp"
#include "platform/web/browser_keys.hpp"
#include "runtime/keyboard.hpp"

namespace trazolin {
namespace {

// What a poll hands the animator for a keydown: nullopt when it types no keystroke at all, ""
// for a keystroke that the poll drops.
std::optional<std::string> pollsGive(const BrowserKeyEvent& event) {
    // Two different nothings are kept apart: no keystroke at all returns before the queue is
    // touched, while a keystroke that the poll drops comes back as an empty string. A new queue
    // for each call keeps cases from affecting one another.
    const std::optional<Keystroke> keystroke = keystrokeFor(event);
    if (!keystroke) return std::nullopt;
    KeyboardQueue queue;
    queue.push(*keystroke);
    return takeKeyString(queue).str();
}

// An extended key arrives as two characters, a NUL and then the scan code. The braces build the
// string from a list of characters, so the leading NUL does not cut it short as it would in a
// plain literal.
std::string ext(std::uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// Names the modifiers the tables need; the fourth field of KeyModifiers stays false in every case
// built here.
KeyModifiers held(bool shift, bool ctrl, bool alt, bool altGraph = false, bool numLock = false) {
    return {shift, ctrl, alt, false, altGraph, numLock};
}
const KeyModifiers none{};
const KeyModifiers shift = held(true, false, false);
const KeyModifiers ctrl = held(false, true, false);
const KeyModifiers alt = held(false, false, true);
const KeyModifiers numLock = held(false, false, false, false, true);
// Shorthand for the tables: no keystroke, as against "" for one that the poll drops.
const std::optional<std::string> nothing = std::nullopt;

// An event gives the code (the key's place), then the key (what the layout typed), then the
// modifiers. The two may differ, as when KeyQ types an a.
struct KeydownCase {
    const char* name;
    BrowserKeyEvent event;
    std::optional<std::string> keyString;
};

void PrintTo(const KeydownCase& c, std::ostream* os) { *os << c.name; }

class KeydownsAndWhatPollsGive : public testing::TestWithParam<KeydownCase> {};

TEST_P(KeydownsAndWhatPollsGive, Map) { EXPECT_EQ(pollsGive(GetParam().event), GetParam().keyString); }

INSTANTIATE_TEST_SUITE_P(
    TheAnimatorsKeys, KeydownsAndWhatPollsGive,
    testing::Values(KeydownCase{"8", {"Digit8", "8", none}, "8"}, KeydownCase{"2", {"Digit2", "2", none}, "2"},
                    KeydownCase{"4", {"Digit4", "4", none}, "4"}, KeydownCase{"6", {"Digit6", "6", none}, "6"},
                    KeydownCase{"5", {"Digit5", "5", none}, "5"}, KeydownCase{"n", {"KeyN", "n", none}, "n"},
                    KeydownCase{"c", {"KeyC", "c", none}, "c"}), test::NamedByPrintTo());

// The typed character decides, not the place of the key: Digit2 typing an e acute gives 0x82, its
// byte in code page 437. The euro sign has no byte there, so it gives no keystroke, and neither
// does a dead key, whose key value is the word Dead and no character.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeydownsAndWhatPollsGive,
    testing::Values(
        KeydownCase{"shift n", {"KeyN", "N", shift}, "N"},
        KeydownCase{"q", {"KeyQ", "q", none}, "q"},
        KeydownCase{"the layout's own letter", {"KeyQ", "a", none}, "a"},
        KeydownCase{"e acute", {"Digit2", "\xC3\xA9", none}, "\x82"},
        KeydownCase{"AltGr types a third-level character", {"KeyQ", "@", held(false, false, false, true)}, "@"},
        KeydownCase{"a character code page 437 lacks", {"KeyE", "\xE2\x82\xAC", held(false, false, false, true)}, nothing},
        KeydownCase{"a dead key", {"BracketLeft", "Dead", none}, nothing},
        KeydownCase{"space", {"Space", " ", none}, " "},
        KeydownCase{"enter", {"Enter", "Enter", none}, "\r"},
        KeydownCase{"escape", {"Escape", "Escape", none}, "\x1B"},
        KeydownCase{"backspace", {"Backspace", "Backspace", none}, "\b"},
        KeydownCase{"tab", {"Tab", "Tab", none}, "\t"},
        KeydownCase{"a key a PC lacks", {"Lang1", "HangulMode", none}, nothing}), test::NamedByPrintTo());

// With Ctrl a letter becomes its number in the alphabet, so c gives 3, and a gives 1 even with
// Shift held. Alt, function and cursor keys give extended codes, and a modifier can change the
// code: F1 gives 0x3B alone but 0x54 with Shift. Ctrl with Pause does make a keystroke, but the
// poll drops it, hence the empty string.
INSTANTIATE_TEST_SUITE_P(
    ControlAltAndFunctionKeys, KeydownsAndWhatPollsGive,
    testing::Values(
        KeydownCase{"ctrl c", {"KeyC", "c", ctrl}, "\x03"},
        KeydownCase{"ctrl shift a", {"KeyA", "A", held(true, true, false)}, "\x01"},
        KeydownCase{"alt q", {"KeyQ", "q", alt}, ext(0x10)},
        KeydownCase{"alt 1", {"Digit1", "1", alt}, ext(0x78)},
        KeydownCase{"F1", {"F1", "F1", none}, ext(0x3B)},
        KeydownCase{"F10", {"F10", "F10", none}, ext(0x44)},
        KeydownCase{"F12", {"F12", "F12", none}, ext(0x86)},
        KeydownCase{"shift F1", {"F1", "F1", shift}, ext(0x54)},
        KeydownCase{"up", {"ArrowUp", "ArrowUp", none}, ext(0x48)},
        KeydownCase{"right", {"ArrowRight", "ArrowRight", none}, ext(0x4D)},
        KeydownCase{"ctrl left", {"ArrowLeft", "ArrowLeft", ctrl}, ext(0x73)},
        KeydownCase{"delete", {"Delete", "Delete", none}, ext(0x53)},
        KeydownCase{"ctrl break", {"Pause", "Pause", ctrl}, ""}), test::NamedByPrintTo());

// The keypad's digit keys follow what the browser typed for them, the lock's state or not.
INSTANTIATE_TEST_SUITE_P(
    Keypad, KeydownsAndWhatPollsGive,
    testing::Values(
        KeydownCase{"8 with num lock", {"Numpad8", "8", numLock}, "8"},
        KeydownCase{"8 typed with no lock state", {"Numpad8", "8", none}, "8"},
        KeydownCase{"8 without num lock", {"Numpad8", "ArrowUp", none}, ext(0x48)},
        KeydownCase{"8 as a cursor key with the lock on", {"Numpad8", "ArrowUp", numLock}, ext(0x48)},
        KeydownCase{"shift 8 with num lock", {"Numpad8", "ArrowUp", held(true, false, false, false, true)}, ext(0x48)},
        KeydownCase{"shift 8 without num lock", {"Numpad8", "8", shift}, "8"},
        KeydownCase{"0 with num lock", {"Numpad0", "0", numLock}, "0"},
        KeydownCase{"the centre without num lock", {"Numpad5", "Clear", none}, ""},
        KeydownCase{"the decimal key, as the layout types it", {"NumpadDecimal", ",", numLock}, ","},
        KeydownCase{"the decimal key without num lock", {"NumpadDecimal", "Delete", none}, ext(0x53)},
        KeydownCase{"keypad minus", {"NumpadSubtract", "-", none}, "-"},
        KeydownCase{"keypad enter", {"NumpadEnter", "Enter", none}, "\r"}), test::NamedByPrintTo());

// Pressing a modifier sets its own flag in the event, as the cases show. It must still give no
// keystroke, or holding Shift to type a capital would put an extra key in the queue.
INSTANTIATE_TEST_SUITE_P(
    ModifiersAlone, KeydownsAndWhatPollsGive,
    testing::Values(
        KeydownCase{"left shift", {"ShiftLeft", "Shift", shift}, nothing},
        KeydownCase{"right ctrl", {"ControlRight", "Control", ctrl}, nothing},
        KeydownCase{"left alt", {"AltLeft", "Alt", alt}, nothing},
        KeydownCase{"AltGr", {"AltRight", "AltGraph", held(false, false, false, true)}, nothing},
        KeydownCase{"caps lock", {"CapsLock", "CapsLock", none}, nothing},
        KeydownCase{"num lock", {"NumLock", "NumLock", numLock}, nothing},
        KeydownCase{"the system key", {"MetaLeft", "Meta", none}, nothing},
        KeydownCase{"the menu key", {"ContextMenu", "ContextMenu", none}, nothing}), test::NamedByPrintTo());

// The match must be exact, capitals included. F9 and F11 sit on either side of the change from one
// digit to two.
TEST(KeyPlacesOfCodes, NameOnlyTheKeysAPcHas) {
    EXPECT_EQ(keyPlaceOfCode("KeyA"), KeyPlace::a);
    EXPECT_EQ(keyPlaceOfCode("KeyZ"), KeyPlace::z);
    EXPECT_EQ(keyPlaceOfCode("Digit0"), KeyPlace::digit0);
    EXPECT_EQ(keyPlaceOfCode("Digit1"), KeyPlace::digit1);
    EXPECT_EQ(keyPlaceOfCode("F9"), KeyPlace::f9);
    EXPECT_EQ(keyPlaceOfCode("F11"), KeyPlace::f11);
    // Near misses: a number just outside the range (F0, F13), a leading zero (F01), a missing or
    // extra character (Key, KeyAB, Digit10), the wrong case (Keya, keya) and the empty string.
    for (const char* code : {"F0", "F01", "F13", "F24", "Fx", "Key", "Keya", "KeyAB", "Digit", "Digit10", "", "keya"}) {
        EXPECT_EQ(keyPlaceOfCode(code), KeyPlace::unknown) << code;
    }
}

} // namespace
} // namespace trazolin
