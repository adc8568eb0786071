/*
 * Checks how keystrokes, pairs of a character code and a scan code, become key strings, and how a
 * keyboard queue hands them out. The translation tests call translateKeystroke directly: a
 * character code wins, otherwise the scan code either gives a two-byte string or the key is
 * dropped. The polling tests push entries into a KeyboardQueue and take them back through
 * takeKeyString, where a dropped key and an empty queue both read as an empty string. For that
 * reason they also look at the queue itself or at the position of the empty strings in a list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "case_names.hpp"
#include "runtime/keyboard.hpp"

namespace trazolin {
namespace {

// The braces select the list-of-characters constructor, so the leading zero byte is kept and the
// length is 2. With parentheses the zero would be taken as a repeat count and the string would be
// empty.
std::string extendedKey(std::uint8_t scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

// Flattens the result to an optional std::string, so one EXPECT_EQ can check both the bytes and
// whether the keystroke was dropped.
std::optional<std::string> translated(Keystroke keystroke) {
    const std::optional<KeyString> key = translateKeystroke(keystroke);
    if (!key) return std::nullopt;
    return key->str();
}

struct KeystrokeCase {
    Keystroke keystroke;
    std::optional<std::string> keyString;  // nullopt: dropped
};

// The codes are 8-bit and would be streamed as raw characters; int{} makes them print as numbers.
void PrintTo(const KeystrokeCase& c, std::ostream* os) {
    *os << "character " << int{c.keystroke.character} << ", scan code "
        << int{c.keystroke.scanCode};
}

class KeystrokesAndTheirKeyStrings : public testing::TestWithParam<KeystrokeCase> {};

TEST_P(KeystrokesAndTheirKeyStrings, Translate) {
    EXPECT_EQ(translated(GetParam().keystroke), GetParam().keyString);
}

// The character codes on either side of the special ones, such as 0xE1 and 0xEF beside 0xE0 and
// 0xF0, or 0xFC and 0xFE beside 0xFD, must still give themselves. For {0xE0, 0x1C} the 0xE0 counts
// as no character, 0x1C lies in no group of extended codes, and the key is dropped.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeystrokesAndTheirKeyStrings,
    testing::Values(
        // A character code gives itself, whatever the scan code.
        KeystrokeCase{{'n', 0x31}, "n"}, KeystrokeCase{{'N', 0x31}, "N"},
        KeystrokeCase{{'8', 0x48}, "8"},  // keypad 8 with Num Lock
        KeystrokeCase{{'8', 0x09}, "8"}, KeystrokeCase{{3, 0x2E}, "\x03"},  // Ctrl+C
        KeystrokeCase{{0x1B, 0x01}, "\x1B"}, KeystrokeCase{{0xE1, 0x00}, "\xE1"},
        KeystrokeCase{{0xEF, 0x00}, "\xEF"}, KeystrokeCase{{0xF1, 0x00}, "\xF1"},
        KeystrokeCase{{0xFC, 0x00}, "\xFC"}, KeystrokeCase{{0xFE, 0x00}, "\xFE"},
        KeystrokeCase{{0xFF, 0x00}, "\xFF"},
        // 0xFD is the one character code that is dropped.
        KeystrokeCase{{0xFD, 0x00}, std::nullopt}, KeystrokeCase{{0xFD, 0x48}, std::nullopt},
        // No character code: the scan code decides.
        KeystrokeCase{{0, 0x48}, extendedKey(0x48)},  // Up
        KeystrokeCase{{0, 0x3B}, extendedKey(0x3B)},  // F1
        KeystrokeCase{{0, 0x4C}, std::nullopt},       // keypad centre without Num Lock
        KeystrokeCase{{0, 0x00}, std::nullopt},       // Ctrl+Break
        // The cursor block's 0xE0 and the 0xF0 marker count as no character code.
        KeystrokeCase{{0xE0, 0x48}, extendedKey(0x48)},
        KeystrokeCase{{0xF0, 0x10}, extendedKey(0x10)},
        KeystrokeCase{{0xE0, 0x4C}, std::nullopt}, KeystrokeCase{{0xE0, 0x1C}, std::nullopt},
        KeystrokeCase{{0xF0, 0x8D}, std::nullopt}), test::NamedByPrintTo());

// Each group of scan codes at both of its ends, and the codes just outside.
constexpr std::uint8_t scanCodesAtTableEnds[] = {
    0x03, 0x0F, 0x10, 0x19, 0x1E, 0x26, 0x2C, 0x32, 0x3B, 0x44, 0x47, 0x48, 0x49, 0x4B, 0x4D,
    0x4F, 0x53, 0x54, 0x5D, 0x5E, 0x67, 0x68, 0x71, 0x72, 0x77, 0x78, 0x83, 0x84, 0x85, 0x8C};
// 0x4A, 0x4C and 0x4E are single gaps between accepted codes. Neighbouring groups such as those
// ending at 0x53 and starting at 0x54 touch, so there is no code to list between them.
constexpr std::uint8_t scanCodesJustOutside[] = {0x00, 0x01, 0x02, 0x04, 0x0E, 0x1A,
                                                 0x1D, 0x27, 0x2B, 0x33, 0x3A, 0x45,
                                                 0x46, 0x4A, 0x4C, 0x4E, 0x8D};

TEST(ExtendedScanCodes, EndsOfEveryGroupGiveTwoByteStrings) {
    for (const std::uint8_t scanCode : scanCodesAtTableEnds) {
        SCOPED_TRACE(int{scanCode});
        EXPECT_TRUE(isExtendedScanCode(scanCode));
        // The list holds ints, so the loop variable is declared as std::uint8_t; an int variable
        // would be a narrowing error inside the braces of the call below.
        for (const std::uint8_t noCharacter : {0x00, 0xE0, 0xF0}) {
            EXPECT_EQ(translated({noCharacter, scanCode}), extendedKey(scanCode));
        }
    }
}

TEST(ExtendedScanCodes, CodesJustOutsideTheGroupsAreDropped) {
    for (const std::uint8_t scanCode : scanCodesJustOutside) {
        SCOPED_TRACE(int{scanCode});
        EXPECT_FALSE(isExtendedScanCode(scanCode));
        for (const std::uint8_t noCharacter : {0x00, 0xE0, 0xF0}) {
            EXPECT_EQ(translated({noCharacter, scanCode}), std::nullopt);
        }
    }
}

TEST(ExtendedScanCodes, EverythingFrom8DUpIsDropped) {
    // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and the loop would
    // never end.
    for (int scanCode = 0x8D; scanCode <= 0xFF; ++scanCode) {
        SCOPED_TRACE(scanCode);
        EXPECT_EQ(translated({0, static_cast<std::uint8_t>(scanCode)}), std::nullopt);
    }
}

class KeyPolls : public testing::Test {
protected:
    // Every poll until the queue is empty, then one more to show it stays empty.
    std::vector<std::string> pollAll() {
        std::vector<std::string> keys;
        while (!queue.empty()) keys.push_back(takeKeyString(queue).str());
        // This adds a closing "" to every result. A dropped keystroke also gives "", so expected
        // lists tell the two apart by position.
        keys.push_back(takeKeyString(queue).str());
        return keys;
    }
    // GoogleTest builds a new fixture for each test, so every test starts with its own empty
    // queue.
    KeyboardQueue queue;
};

using Keys = std::vector<std::string>;

TEST_F(KeyPolls, EmptyQueueGivesNoKey) { EXPECT_EQ(takeKeyString(queue), ""); }

TEST_F(KeyPolls, KeystrokesComeOutOnePerPollInTheOrderTyped) {
    queue.push(Keystroke{'6', 0x4D});
    queue.push(Keystroke{0, 0x48});
    queue.push(Keystroke{'n', 0x31});
    queue.push(Keystroke{'c', 0x2E});
    EXPECT_EQ(pollAll(), (Keys{"6", extendedKey(0x48), "n", "c", ""}));
}

// Unlike other dropped keystrokes, {0, 0} does not end the poll: one call passes over both of them
// and returns the "8" behind them.
TEST_F(KeyPolls, CtrlBreakIsSkippedOverToTheNextKeystroke) {
    queue.push(Keystroke{0, 0});
    queue.push(Keystroke{0, 0});
    queue.push(Keystroke{'8', 0x48});
    EXPECT_EQ(takeKeyString(queue), "8");
    EXPECT_TRUE(queue.empty());
}

TEST_F(KeyPolls, CtrlBreakAloneGivesNoKey) {
    queue.push(Keystroke{0, 0});
    EXPECT_EQ(takeKeyString(queue), "");
    EXPECT_TRUE(queue.empty());
}

// Two dropped keys cost one poll each, which gives the first two empty strings; then comes "2",
// and the last "" is the extra poll of pollAll.
TEST_F(KeyPolls, DroppedKeystrokeEndsThePollAndIsGone) {
    queue.push(Keystroke{0, 0x4C});
    queue.push(Keystroke{0xFD, 0});
    queue.push(Keystroke{'2', 0x50});
    EXPECT_EQ(pollAll(), (Keys{"", "", "2", ""}));
}

// Entries pushed as KeyString skip translation. 0xFD and the 0x4C pair would be dropped as
// keystrokes, and two zero bytes would be passed over as Ctrl+Break, yet all three come out
// unchanged. The Keystroke with 0xFD in the middle still gives "".
TEST_F(KeyPolls, ReadyKeyStringsAreHandedOutAsTheyStand) {
    queue.push(KeyString::fromBytes("\xFD"));
    queue.push(KeyString::fromBytes(extendedKey(0x4C)));
    queue.push(KeyString::fromBytes(extendedKey(0x00)));
    queue.push(Keystroke{0xFD, 0});
    queue.push(KeyString::character('5'));
    EXPECT_EQ(pollAll(), (Keys{"\xFD", extendedKey(0x4C), extendedKey(0x00), "", "5", ""}));
}

TEST_F(KeyPolls, FullQueueLosesTheNextKey) {
    for (std::size_t i = 0; i < KeyboardQueue::capacity; ++i) {
        // The letters run from a to z and repeat, all in lower case, so a 'Z' or 'Y' found later
        // can only come from the pushes after the queue was full.
        ASSERT_TRUE(queue.push(Keystroke{static_cast<std::uint8_t>('a' + i % 26), 0}));
    }
    // Both kinds of entry share the same places, so both overloads of push must refuse and leave
    // the size unchanged.
    EXPECT_FALSE(queue.push(Keystroke{'Z', 0}));
    EXPECT_FALSE(queue.push(KeyString::character('Z')));
    EXPECT_EQ(queue.size(), KeyboardQueue::capacity);

    EXPECT_EQ(takeKeyString(queue), "a");
    EXPECT_TRUE(queue.push(Keystroke{'Z', 0}));  // one place freed
    EXPECT_FALSE(queue.push(Keystroke{'Y', 0}));

    std::string typed;
    while (!queue.empty()) typed += takeKeyString(queue).str();
    // Each key here is one byte long, so the length of the string counts the entries: one was
    // taken and one added, which makes the queue full again.
    ASSERT_EQ(typed.size(), KeyboardQueue::capacity);
    EXPECT_EQ(typed.substr(0, 3), "bcd");
    EXPECT_EQ(typed.back(), 'Z');
}

TEST_F(KeyPolls, OrderHoldsAcrossManyTurnsOfTheRing) {
    std::string typed;
    std::string polled;
    // One turn in four pushes without taking, so after about three times the capacity in pushes
    // roughly three quarters of the places are in use. The ring has wrapped several times by then
    // without ever refusing a push.
    for (int turn = 0; turn < 3 * static_cast<int>(KeyboardQueue::capacity) + 7; ++turn) {
        const auto code = static_cast<std::uint8_t>('0' + turn % 10);
        ASSERT_TRUE(queue.push(Keystroke{code, 0}));
        typed += static_cast<char>(code);
        if (turn % 4 != 0) polled += takeKeyString(queue).str();  // the queue slowly fills
    }
    while (!queue.empty()) polled += takeKeyString(queue).str();
    EXPECT_EQ(polled, typed);
}

// pop does no translation: the 0x4C keystroke that takeKeyString would drop comes out as it went
// in. isKeyString tells which of the two members holds the entry.
TEST(KeyboardQueueEntries, PopGivesEntriesAsPushed) {
    KeyboardQueue queue;
    queue.push(Keystroke{0, 0x4C});
    queue.push(KeyString::character('x'));
    const auto first = queue.pop();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isKeyString);
    EXPECT_EQ(first->keystroke, (Keystroke{0, 0x4C}));
    const auto second = queue.pop();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isKeyString);
    EXPECT_EQ(second->keyString, "x");
    // Popping an empty queue gives an empty optional.
    EXPECT_FALSE(queue.pop());
}

} // namespace
} // namespace trazolin
