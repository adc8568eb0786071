/*
 * Follows key presses from SDL to the strings that a poll of the keyboard gives. The tables hand a
 * KeyPress to keystrokeFor, queue the resulting Keystroke and compare what takeKeyString returns.
 * Smaller tests compare the Keystroke itself, whose two bytes hold details that the polled string
 * hides, and check text without a press and the UTF-8 decoding. The KeyMerging tests start one
 * stage earlier: they send SDL events to a KeyMerger, which holds a press until its text may have
 * come, so it must be flushed before the queue is read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.hpp"
#include "platform/sdl/key_merger.hpp"
#include "platform/sdl/sdl_keys.hpp"
#include "runtime/keyboard.hpp"

namespace trazolin {
namespace {

// What a poll hands the animator for a press: nullopt when the press types no keystroke at all,
// "" for a keystroke that the poll drops.
std::optional<std::string> pollsGive(std::optional<Keystroke> keystroke) {
    // Returning before anything is queued keeps the two outcomes apart: an empty string from below
    // means that a keystroke was queued and the poll gave no text for it.
    if (!keystroke) return std::nullopt;
    KeyboardQueue queue;
    queue.push(*keystroke);
    return takeKeyString(queue).str();
}

// The string of an extended key: a NUL, then the code. The brace list builds both characters,
// where a literal would end at the NUL; ext(0x48) is the bytes 00 48.
std::string ext(std::uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

struct PressCase {
    const char* name;
    // In order: the key's place on the keyboard, the key code the layout gives it, the modifiers
    // held, and the UTF-8 text that came with the press, empty when there was none.
    KeyPress press;
    std::optional<std::string> keyString;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class KeyPressesAndWhatPollsGive : public testing::TestWithParam<PressCase> {};

TEST_P(KeyPressesAndWhatPollsGive, Map) {
    EXPECT_EQ(pollsGive(keystrokeFor(GetParam().press)), GetParam().keyString);
}

constexpr std::uint16_t none = KMOD_NONE;
constexpr std::uint16_t shift = KMOD_LSHIFT;
constexpr std::uint16_t ctrl = KMOD_LCTRL;
constexpr std::uint16_t alt = KMOD_LALT;
// Kept apart from alt because the text decides what right Alt means: with "@" on the Q key it is
// AltGr and types the character, with a plain "q" it acts as Alt.
constexpr std::uint16_t rightAlt = KMOD_RALT;
constexpr std::uint16_t numLock = KMOD_NUM;
const std::optional<std::string> nothing = std::nullopt;

// The text decides the character, not the key's place: the key at Q with the text "a" gives "a".
// Text is UTF-8 while polls give code page 437, so the bytes C3 A9 for é become 0x82, and the euro
// sign, which that page lacks, gives no keystroke at all. A character key without text gives
// nothing either, whereas enter, escape, backspace and tab have their character without any text.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeyPressesAndWhatPollsGive,
    testing::Values(
        PressCase{"n", {SDL_SCANCODE_N, SDLK_n, none, "n"}, "n"},
        PressCase{"shift n", {SDL_SCANCODE_N, SDLK_n, shift, "N"}, "N"},
        PressCase{"caps lock n", {SDL_SCANCODE_N, SDLK_n, KMOD_CAPS, "N"}, "N"},
        PressCase{"8 of the digit row", {SDL_SCANCODE_8, SDLK_8, none, "8"}, "8"},
        PressCase{"the layout's own letter", {SDL_SCANCODE_Q, SDLK_a, none, "a"}, "a"},
        PressCase{"e acute", {SDL_SCANCODE_2, 0xE9, none, "\xC3\xA9"}, "\x82"},
        PressCase{"a grave", {SDL_SCANCODE_0, 0xE0, none, "\xC3\xA0"}, "\x85"},
        PressCase{"a character code page 437 lacks", {SDL_SCANCODE_E, SDLK_e, rightAlt, "\xE2\x82\xAC"}, nothing},
        PressCase{"AltGr types a third-level character", {SDL_SCANCODE_Q, SDLK_q, rightAlt, "@"}, "@"},
        PressCase{"a character key whose text has not come", {SDL_SCANCODE_N, SDLK_n, none, ""}, nothing},
        PressCase{"space", {SDL_SCANCODE_SPACE, SDLK_SPACE, none, " "}, " "},
        PressCase{"enter", {SDL_SCANCODE_RETURN, SDLK_RETURN, none, ""}, "\r"},
        PressCase{"keypad enter", {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, none, ""}, "\r"},
        PressCase{"escape", {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, none, ""}, "\x1B"},
        PressCase{"backspace", {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, none, ""}, "\b"},
        PressCase{"tab", {SDL_SCANCODE_TAB, SDLK_TAB, none, ""}, "\t"},
        PressCase{"keypad minus", {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, none, "-"}, "-"}), test::NamedByPrintTo());

// Ctrl follows the layout and Alt follows the key's place. The key at Q that the layout calls "a"
// gives 0x01 with Ctrl, as the first letter of the alphabet, but 0x10 with Alt, the same as Q.
// Text that arrives with Alt is ignored. Alt with the digit row runs from 0x78 for 1 to 0x81 for
// 0, which counts as the tenth key. Ctrl and Alt together on a letter without text give no
// keystroke, while Ctrl+Break gives one that the poll drops.
INSTANTIATE_TEST_SUITE_P(
    ControlAndAlt, KeyPressesAndWhatPollsGive,
    testing::Values(
        PressCase{"ctrl c", {SDL_SCANCODE_C, SDLK_c, ctrl, ""}, "\x03"},
        PressCase{"right ctrl a", {SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL, ""}, "\x01"},
        PressCase{"ctrl z", {SDL_SCANCODE_Z, SDLK_z, ctrl, ""}, "\x1A"},
        PressCase{"ctrl with the layout's letter", {SDL_SCANCODE_Q, SDLK_a, ctrl, ""}, "\x01"},
        PressCase{"ctrl 2", {SDL_SCANCODE_2, SDLK_2, ctrl, ""}, ext(0x03)},
        PressCase{"ctrl enter", {SDL_SCANCODE_RETURN, SDLK_RETURN, ctrl, ""}, "\n"},
        PressCase{"shift tab", {SDL_SCANCODE_TAB, SDLK_TAB, shift, ""}, ext(0x0F)},
        PressCase{"alt q, with the text X gives it", {SDL_SCANCODE_Q, SDLK_q, alt, "q"}, ext(0x10)},
        PressCase{"right alt q on a layout without AltGr", {SDL_SCANCODE_Q, SDLK_q, rightAlt, "q"}, ext(0x10)},
        PressCase{"alt by the key's place", {SDL_SCANCODE_Q, SDLK_a, alt, "a"}, ext(0x10)},
        PressCase{"alt p", {SDL_SCANCODE_P, SDLK_p, alt, ""}, ext(0x19)},
        PressCase{"alt a", {SDL_SCANCODE_A, SDLK_a, alt, ""}, ext(0x1E)},
        PressCase{"alt l", {SDL_SCANCODE_L, SDLK_l, alt, ""}, ext(0x26)},
        PressCase{"alt z", {SDL_SCANCODE_Z, SDLK_z, alt, ""}, ext(0x2C)},
        PressCase{"alt m", {SDL_SCANCODE_M, SDLK_m, alt, ""}, ext(0x32)},
        PressCase{"alt 1", {SDL_SCANCODE_1, SDLK_1, alt, "1"}, ext(0x78)},
        PressCase{"alt 0", {SDL_SCANCODE_0, SDLK_0, alt, "0"}, ext(0x81)},
        PressCase{"alt minus", {SDL_SCANCODE_MINUS, SDLK_MINUS, alt, "-"}, ext(0x82)},
        PressCase{"alt equals", {SDL_SCANCODE_EQUALS, SDLK_EQUALS, alt, "="}, ext(0x83)},
        PressCase{"alt bracket gives a code outside the table", {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, alt, "["}, ""},
        PressCase{"ctrl alt q", {SDL_SCANCODE_Q, SDLK_q, ctrl | alt, ""}, nothing},
        PressCase{"ctrl break", {SDL_SCANCODE_PAUSE, SDLK_PAUSE, ctrl, ""}, ""},
        PressCase{"pause alone", {SDL_SCANCODE_PAUSE, SDLK_PAUSE, none, ""}, nothing},
        PressCase{"ctrl prtsc", {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, ctrl, ""}, ext(0x72)},
        PressCase{"prtsc alone", {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, none, ""}, nothing}), test::NamedByPrintTo());

// F1 to F10 have consecutive codes in each group, so testing both ends fixes the range: plain 0x3B
// to 0x44, shift 0x54 to 0x5D, ctrl 0x5E to 0x67, alt 0x68 to 0x71. F11 and F12 lie outside these
// runs, as pairs from 0x85 to 0x8C. With several modifiers held alt decides: F2 gives 0x68 + 1 =
// 0x69.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, KeyPressesAndWhatPollsGive,
    testing::Values(
        PressCase{"F1", {SDL_SCANCODE_F1, SDLK_F1, none, ""}, ext(0x3B)},
        PressCase{"F10", {SDL_SCANCODE_F10, SDLK_F10, none, ""}, ext(0x44)},
        PressCase{"F11", {SDL_SCANCODE_F11, SDLK_F11, none, ""}, ext(0x85)},
        PressCase{"F12", {SDL_SCANCODE_F12, SDLK_F12, none, ""}, ext(0x86)},
        PressCase{"shift F1", {SDL_SCANCODE_F1, SDLK_F1, shift, ""}, ext(0x54)},
        PressCase{"shift F10", {SDL_SCANCODE_F10, SDLK_F10, shift, ""}, ext(0x5D)},
        PressCase{"ctrl F1", {SDL_SCANCODE_F1, SDLK_F1, ctrl, ""}, ext(0x5E)},
        PressCase{"ctrl F10", {SDL_SCANCODE_F10, SDLK_F10, ctrl, ""}, ext(0x67)},
        PressCase{"alt F1", {SDL_SCANCODE_F1, SDLK_F1, alt, ""}, ext(0x68)},
        PressCase{"alt F10", {SDL_SCANCODE_F10, SDLK_F10, alt, ""}, ext(0x71)},
        PressCase{"shift F11", {SDL_SCANCODE_F11, SDLK_F11, shift, ""}, ext(0x87)},
        PressCase{"shift F12", {SDL_SCANCODE_F12, SDLK_F12, shift, ""}, ext(0x88)},
        PressCase{"ctrl F11", {SDL_SCANCODE_F11, SDLK_F11, ctrl, ""}, ext(0x89)},
        PressCase{"ctrl F12", {SDL_SCANCODE_F12, SDLK_F12, ctrl, ""}, ext(0x8A)},
        PressCase{"alt F11", {SDL_SCANCODE_F11, SDLK_F11, alt, ""}, ext(0x8B)},
        PressCase{"alt F12", {SDL_SCANCODE_F12, SDLK_F12, alt, ""}, ext(0x8C)},
        PressCase{"alt wins over ctrl and shift", {SDL_SCANCODE_F2, SDLK_F2, alt | ctrl | shift, ""}, ext(0x69)}), test::NamedByPrintTo());

// Shift leaves a cursor key's code as it is, while ctrl gives it one of its own. Those codes
// follow no fixed offset from the plain ones (left goes from 0x4B to 0x73, page up from 0x49 to
// 0x84), so they are listed key by key.
INSTANTIATE_TEST_SUITE_P(
    CursorBlock, KeyPressesAndWhatPollsGive,
    testing::Values(
        PressCase{"home", {SDL_SCANCODE_HOME, SDLK_HOME, none, ""}, ext(0x47)},
        PressCase{"up", {SDL_SCANCODE_UP, SDLK_UP, none, ""}, ext(0x48)},
        PressCase{"page up", {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, none, ""}, ext(0x49)},
        PressCase{"left", {SDL_SCANCODE_LEFT, SDLK_LEFT, none, ""}, ext(0x4B)},
        PressCase{"right", {SDL_SCANCODE_RIGHT, SDLK_RIGHT, none, ""}, ext(0x4D)},
        PressCase{"end", {SDL_SCANCODE_END, SDLK_END, none, ""}, ext(0x4F)},
        PressCase{"down", {SDL_SCANCODE_DOWN, SDLK_DOWN, none, ""}, ext(0x50)},
        PressCase{"page down", {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, none, ""}, ext(0x51)},
        PressCase{"insert", {SDL_SCANCODE_INSERT, SDLK_INSERT, none, ""}, ext(0x52)},
        PressCase{"delete", {SDL_SCANCODE_DELETE, SDLK_DELETE, none, ""}, ext(0x53)},
        PressCase{"shift up", {SDL_SCANCODE_UP, SDLK_UP, shift, ""}, ext(0x48)},
        PressCase{"ctrl left", {SDL_SCANCODE_LEFT, SDLK_LEFT, ctrl, ""}, ext(0x73)},
        PressCase{"ctrl right", {SDL_SCANCODE_RIGHT, SDLK_RIGHT, ctrl, ""}, ext(0x74)},
        PressCase{"ctrl end", {SDL_SCANCODE_END, SDLK_END, ctrl, ""}, ext(0x75)},
        PressCase{"ctrl page down", {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, ctrl, ""}, ext(0x76)},
        PressCase{"ctrl home", {SDL_SCANCODE_HOME, SDLK_HOME, ctrl, ""}, ext(0x77)},
        PressCase{"ctrl page up", {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, ctrl, ""}, ext(0x84)}), test::NamedByPrintTo());

// Combinations a PC keyboard reports with codes outside the table: the poll drops them.
INSTANTIATE_TEST_SUITE_P(
    OutsideTheTable, KeyPressesAndWhatPollsGive,
    testing::Values(
        PressCase{"ctrl up", {SDL_SCANCODE_UP, SDLK_UP, ctrl, ""}, ""},
        PressCase{"ctrl down", {SDL_SCANCODE_DOWN, SDLK_DOWN, ctrl, ""}, ""},
        PressCase{"alt up", {SDL_SCANCODE_UP, SDLK_UP, alt, ""}, ""},
        PressCase{"alt left", {SDL_SCANCODE_LEFT, SDLK_LEFT, alt, ""}, ""},
        PressCase{"alt enter", {SDL_SCANCODE_RETURN, SDLK_RETURN, alt, ""}, ""},
        PressCase{"alt backspace", {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, alt, ""}, ""},
        PressCase{"alt escape", {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, alt, ""}, ""},
        PressCase{"alt tab", {SDL_SCANCODE_TAB, SDLK_TAB, alt, ""}, ""},
        PressCase{"ctrl tab", {SDL_SCANCODE_TAB, SDLK_TAB, ctrl, ""}, ""}), test::NamedByPrintTo());

// X gives the keypad's keys the same key code whatever Num Lock says; SDL's modifiers tell.
INSTANTIATE_TEST_SUITE_P(
    Keypad, KeyPressesAndWhatPollsGive,
    testing::Values(
        PressCase{"8 with num lock", {SDL_SCANCODE_KP_8, SDLK_KP_8, numLock, "8"}, "8"},
        PressCase{"5 with num lock", {SDL_SCANCODE_KP_5, SDLK_KP_5, numLock, "5"}, "5"},
        PressCase{"0 with num lock", {SDL_SCANCODE_KP_0, SDLK_KP_0, numLock, "0"}, "0"},
        PressCase{"8 without num lock", {SDL_SCANCODE_KP_8, SDLK_KP_8, none, ""}, ext(0x48)},
        PressCase{"2 without num lock", {SDL_SCANCODE_KP_2, SDLK_KP_2, none, ""}, ext(0x50)},
        PressCase{"7 without num lock", {SDL_SCANCODE_KP_7, SDLK_KP_7, none, ""}, ext(0x47)},
        PressCase{"the centre without num lock", {SDL_SCANCODE_KP_5, SDLK_KP_5, none, ""}, ""},
        PressCase{"shift 8 with num lock", {SDL_SCANCODE_KP_8, SDLK_KP_8, numLock | shift, ""}, ext(0x48)},
        PressCase{"shift 8 without num lock", {SDL_SCANCODE_KP_8, SDLK_KP_8, shift, "8"}, "8"},
        PressCase{"ctrl 4 of the keypad", {SDL_SCANCODE_KP_4, SDLK_KP_4, ctrl | numLock, ""}, ext(0x73)},
        PressCase{"the decimal key, as the layout types it", {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, numLock, ","}, ","},
        PressCase{"the decimal key without num lock", {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, none, ""}, ext(0x53)}), test::NamedByPrintTo());

// Most of these presses arrive with their own modifier already set, as left alt does with
// KMOD_LALT, and must not be read as a combination. They expect no keystroke rather than an empty
// string, so that holding shift or alt puts nothing in the queue.
INSTANTIATE_TEST_SUITE_P(
    ModifiersAlone, KeyPressesAndWhatPollsGive,
    testing::Values(
        PressCase{"left shift", {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, shift, ""}, nothing},
        PressCase{"right ctrl", {SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, ""}, nothing},
        PressCase{"left alt", {SDL_SCANCODE_LALT, SDLK_LALT, alt, ""}, nothing},
        PressCase{"AltGr", {SDL_SCANCODE_RALT, SDLK_RALT, rightAlt, ""}, nothing},
        PressCase{"mode switch", {SDL_SCANCODE_MODE, SDLK_MODE, KMOD_MODE, ""}, nothing},
        PressCase{"caps lock", {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, ""}, nothing},
        PressCase{"num lock", {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, numLock, ""}, nothing},
        PressCase{"scroll lock", {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, none, ""}, nothing},
        PressCase{"the system key", {SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI, ""}, nothing},
        PressCase{"the menu key", {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, none, ""}, nothing}), test::NamedByPrintTo());

TEST(KeystrokesOfTheCursorBlock, CarryTheMarkOfTheSeparateBlock) {
    // The poll treats (0xE0, scan) and (0, scan) alike; the keyboard tells them apart.
    EXPECT_EQ(keystrokeFor({SDL_SCANCODE_UP, SDLK_UP, none, ""}), (Keystroke{0xE0, 0x48}));
    // The tables expect ext(0x48) for this key and for the arrow alike; the first byte differs
    // only here, 0x00 against 0xE0.
    EXPECT_EQ(keystrokeFor({SDL_SCANCODE_KP_8, SDLK_KP_8, none, ""}), (Keystroke{0x00, 0x48}));
}

TEST(KeystrokesOfCharacters, CarryTheKeysScanCode) {
    // The second byte is the key's scan code. A poll returns just "n", so the tables above would
    // not notice a wrong one.
    EXPECT_EQ(keystrokeFor({SDL_SCANCODE_N, SDLK_n, none, "n"}), (Keystroke{'n', 0x31}));
    // Ctrl changes the character to 3, C being the third letter, and leaves the scan code of the C
    // key in place.
    EXPECT_EQ(keystrokeFor({SDL_SCANCODE_C, SDLK_c, ctrl, ""}), (Keystroke{3, 0x2E}));
}

TEST(CtrlBreak, IsTheKeystrokeThatPollsSkip) {
    // Both bytes are zero, yet it is a keystroke and is queued. Pause without ctrl gives none.
    EXPECT_EQ(keystrokeFor({SDL_SCANCODE_PAUSE, SDLK_PAUSE, ctrl, ""}), (Keystroke{0, 0}));
}

TEST(TextWithoutAKeyPress, TypesItsCharacterWhenCodePage437HasIt) {
    // No key is known for such text, so the scan code is 0.
    EXPECT_EQ(keystrokeForText(U'\u00E9'), (Keystroke{0x82, 0}));
    EXPECT_EQ(keystrokeForText(U'x'), (Keystroke{'x', 0}));
    EXPECT_EQ(keystrokeForText(U'\u20AC'), std::nullopt);
    // A control character is refused as text; the tab key gets its character from the press
    // instead.
    EXPECT_EQ(keystrokeForText(U'\t'), std::nullopt);
}

// Reads until next() gives an empty optional. Malformed input does not end the loop, since it
// comes out as U+FFFD.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    Utf8Reader reader(text);
    while (const auto c = reader.next()) out.push_back(*c);
    return out;
}

TEST(Utf8Reader, DecodesEachLengthAndReplacesMalformedBytes) {
    // One, two, three and four bytes in turn: ten bytes become four code points.
    EXPECT_EQ(codePoints("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              (std::vector<char32_t>{U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}));
    // A lead byte with nothing after it.
    EXPECT_EQ(codePoints("\xC3"), (std::vector<char32_t>{U'\uFFFD'}));
    // The byte after the broken sequence is kept and decoded by itself. "x" is no hex digit, so
    // the literal is the two bytes C3 78.
    EXPECT_EQ(codePoints("\xC3x"), (std::vector<char32_t>{U'\uFFFD', U'x'}));
    // A continuation byte with no lead byte before it.
    EXPECT_EQ(codePoints("\x80"), (std::vector<char32_t>{U'\uFFFD'}));
}

// The merger, fed SDL's events as they arrive.
class KeyMerging : public testing::Test {
protected:
    void keyDown(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers = KMOD_NONE, bool repeat = false) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.repeat = repeat ? 1 : 0;
        // SDL's fields in order: place, key code, modifiers, and a last one that SDL leaves
        // unused.
        event.key.keysym = {scancode, keycode, modifiers, 0};
        merger.take(event, queue);
    }
    void keyUp(SDL_Scancode scancode, SDL_Keycode keycode) {
        SDL_Event event{};
        event.type = SDL_KEYUP;
        event.key.keysym = {scancode, keycode, KMOD_NONE, 0};
        merger.take(event, queue);
    }
    void text(const char* typed) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event carries its text in a fixed array, not behind a pointer; snprintf copies it
        // there, cuts what is too long and terminates it.
        std::snprintf(event.text.text, sizeof event.text.text, "%s", typed);
        merger.take(event, queue);
    }
    std::vector<std::string> polls() {
        // A press may still be held for text that has not come; without the flush it would be
        // missing from the result. Call this after the last event of a test.
        merger.flush(queue);
        std::vector<std::string> out;
        while (!queue.empty()) out.push_back(takeKeyString(queue).str());
        return out;
    }

    // GoogleTest builds a new fixture for each test, so no held press or queued keystroke carries
    // over from one to the next.
    KeyMerger merger;
    KeyboardQueue queue;
};

TEST_F(KeyMerging, APressAndItsTextAreOneKeystroke) {
    keyDown(SDL_SCANCODE_N, SDLK_n);
    // The press and this text arrive as two events but must leave as one keystroke; the release
    // adds none.
    text("n");
    keyUp(SDL_SCANCODE_N, SDLK_n);
    EXPECT_EQ(polls(), (std::vector<std::string>{"n"}));
}

TEST_F(KeyMerging, ShiftThenALetterIsTheCapitalAlone) {
    // This press types nothing by itself, so the result has one entry.
    keyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    keyDown(SDL_SCANCODE_N, SDLK_n, KMOD_LSHIFT);
    text("N");
    EXPECT_EQ(polls(), (std::vector<std::string>{"N"}));
}

TEST_F(KeyMerging, AltWithALetterIgnoresItsText) {
    keyDown(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    keyDown(SDL_SCANCODE_Q, SDLK_q, KMOD_LALT);
    // This must neither replace the code for Alt+Q nor follow it as a keystroke of its own.
    text("q");
    EXPECT_EQ(polls(), (std::vector<std::string>{ext(0x10)}));
}

TEST_F(KeyMerging, PressesWithoutTextKeepTheirOrder) {
    keyDown(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    // No text came for Ctrl+C before this press, nor will any come for F1. A held press has to
    // reach the queue ahead of the next one, or the "6", which does get text, could overtake it.
    keyDown(SDL_SCANCODE_F1, SDLK_F1);
    keyDown(SDL_SCANCODE_6, SDLK_6);
    text("6");
    keyDown(SDL_SCANCODE_UP, SDLK_UP);
    EXPECT_EQ(polls(), (std::vector<std::string>{"\x03", ext(0x3B), "6", ext(0x48)}));
}

TEST_F(KeyMerging, EachRepeatOfAHeldKeyIsAKeystroke) {
    keyDown(SDL_SCANCODE_8, SDLK_8);
    text("8");
    // A repeat is a further press with SDL's repeat flag set. Three pairs of press and text give
    // three keystrokes.
    keyDown(SDL_SCANCODE_8, SDLK_8, KMOD_NONE, true);
    text("8");
    keyDown(SDL_SCANCODE_8, SDLK_8, KMOD_NONE, true);
    text("8");
    keyUp(SDL_SCANCODE_8, SDLK_8);
    EXPECT_EQ(polls(), (std::vector<std::string>{"8", "8", "8"}));
}

TEST_F(KeyMerging, TextWithoutAPressTypesEachCharacter) {
    keyDown(SDL_SCANCODE_E, SDLK_e);  // an input method takes the press and commits later
    keyUp(SDL_SCANCODE_E, SDLK_e);
    // The key is already up, so this text belongs to no press. The press of E gave nothing without
    // text, which leaves é, 0x82 in code page 437, as the one result.
    text("\xC3\xA9");
    EXPECT_EQ(polls(), (std::vector<std::string>{"\x82"}));
}

TEST_F(KeyMerging, DiscardForgetsAPressWaitingForItsText) {
    keyDown(SDL_SCANCODE_F1, SDLK_F1);
    // F1 needs no text and would come out as ext(0x3B) at the next flush. Since polls() flushes,
    // an empty result shows that the press is gone and not merely still held.
    merger.discard();
    EXPECT_TRUE(polls().empty());
}

} // namespace
} // namespace trazolin
