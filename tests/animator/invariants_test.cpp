// The invariant check itself: states that keep every invariant pass, and each kind of breach is
// found and named.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "animator/invariants.hpp"
#include "case_names.hpp"

namespace trazolin {
namespace {

// A pulsing size-10 circle pattern, as a draw leaves it.
PatternState validState() {
    // The fields left out here, among them stepCount and pendingKey, keep the defaults of
    // PatternState. Those must be legal too, since the case "as drawn" changes nothing and still
    // has to pass.
    PatternState state;
    state.x = 320;
    state.y = 240;
    state.size = 10;
    state.colour = 1;
    // A heading has to be one of the heading keys, exactly one byte and in the right case: '5' and
    // 'n' pass, while 'N', an empty key and "66" are breaches.
    state.heading = KeyString::character('5');
    // Tones are off at 1 and on at -1; 2 is a breach.
    state.toneFlag = 1;
    state.turnRate = 1;
    state.shapeKind = 1;
    // Variant 1 lets the size pulse. With variant 0 the size must stay as drawn, so 11 is then a
    // breach.
    state.variant = 1;
    // The limits may be fractions although the size itself must be whole. For size 10, sizeMin may
    // run from 5 up to, but not including, 15.
    state.sizeMin = 8.5f;
    state.sizeMax = 156.75f;
    state.sizeDelta = 1;
    return state;
}

// One edit to a fresh validState(), so that a result can be traced to the fields the edit touches.
// Both suites share the type and differ in the outcome they expect.
struct StateCase {
    const char* what;
    std::function<void(PatternState&)> change;
    // Only the breach suite reads this, and there it must not be null, because rfind takes it as a
    // C string.
    const char* named;  // the field the breach names; nullptr when none is broken
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StateCase.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.what; }

class StatesThatKeepEveryInvariant : public testing::TestWithParam<StateCase> {};

TEST_P(StatesThatKeepEveryInvariant, PassTheCheck) {
    PatternState state = validState();
    GetParam().change(state);
    // Comparing the whole optional, not just has_value(), puts the text of an unexpected breach
    // into the failure message.
    EXPECT_EQ(findInvariantBreach(state), std::nullopt);
}

// The largest float under 15, about 14.999999. It tests an excluded upper end from the inside, for
// colour and for the sizeMin of size 10; 15 itself is in the breach suite for both.
const float justBelow15 = std::nextafter(15.0f, 0.0f);

// Many cases sit on the last legal value, with a partner just past it in the breach suite:
// stepCount 30000 here, 30001 there. A pulse may overshoot by one step, so size 4 passes with
// sizeMin 5, but not with sizeMin 6. Size may also lie further outside its limits on the way from
// a drawn size: 11 passes under a sizeMin of 14.999999, and 101 passes over a sizeMax of 60.
INSTANTIATE_TEST_SUITE_P(
    Invariants, StatesThatKeepEveryInvariant,
    testing::Values(
        StateCase{"as drawn", [](PatternState&) {}, nullptr},
        StateCase{"far positions", [](PatternState& s) { s.x = 40000; s.y = -33000; }, nullptr},
        StateCase{"size 1 at the top of its range",
                  [](PatternState& s) { s.size = 1; s.sizeMin = 2; s.sizeMax = 2; }, nullptr},
        StateCase{"size 1 with variant 1", [](PatternState& s) { s.size = 1; s.sizeMin = 1; }, nullptr},
        StateCase{"size 10 just below the top of its range",
                  [](PatternState& s) { s.sizeMin = justBelow15; s.size = 11; }, nullptr},
        StateCase{"size 100 at both ends of its range",
                  [](PatternState& s) { s.size = 100; s.sizeMin = 150; s.sizeMax = 200; }, nullptr},
        StateCase{"size 100 with sizeMax below it, flipping to 101",
                  [](PatternState& s) { s.size = 101; s.sizeMin = 50; s.sizeMax = 60; s.sizeDelta = -1; }, nullptr},
        StateCase{"a pulse one step below sizeMin",
                  [](PatternState& s) { s.sizeMin = 5; s.size = 4; s.sizeDelta = 1; }, nullptr},
        StateCase{"a pulse one step above sizeMax",
                  [](PatternState& s) { s.sizeMax = 200; s.size = 201; s.sizeDelta = -1; }, nullptr},
        StateCase{"the last colour below 15", [](PatternState& s) { s.colour = justBelow15; }, nullptr},
        StateCase{"heading n, tones on, scatter",
                  [](PatternState& s) { s.heading = KeyString::character('n'); s.toneFlag = -1; s.shapeKind = 2; }, nullptr},
        StateCase{"a renewal due", [](PatternState& s) { s.stepCount = 30000; }, nullptr},
        StateCase{"an unused key pending", [](PatternState& s) { s.pendingKey = KeyString::character('N'); }, nullptr},
        StateCase{"an extended key pending", [](PatternState& s) { s.pendingKey = KeyString::extended(0x48); }, nullptr}), test::NamedByPrintTo());

class StatesThatBreakAnInvariant : public testing::TestWithParam<StateCase> {};

TEST_P(StatesThatBreakAnInvariant, AreFoundAndNamed) {
    PatternState state = validState();
    GetParam().change(state);
    const std::optional<std::string> breach = findInvariantBreach(state);
    // This must be an ASSERT, since the next line dereferences breach and an empty optional has no
    // value to read.
    ASSERT_TRUE(breach.has_value());
    // Searching back from position 0 can match only at the start, so this checks that the message
    // begins with the field's name and leaves the rest of its wording free.
    EXPECT_EQ(breach->rfind(GetParam().named, 0), 0u) << *breach;
}

// Every ordered comparison with NaN is false, so a range check written as "below the minimum or
// above the maximum" would let it through.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
// Rounding leaves an infinity unchanged, so comparing a value with its rounded self is not enough
// to reject it.
const float infinity = std::numeric_limits<float>::infinity();

// Whether an upper end is included depends on the size: sizeMin may equal 2 at size 1 and 150 at
// size 100, but not 15 at size 10. A pending key is a breach only when a handler should have used
// it up, as with '6' and 'c'; the unused 'N' passes in the other suite.
INSTANTIATE_TEST_SUITE_P(
    Invariants, StatesThatBreakAnInvariant,
    testing::Values(
        StateCase{"x between pixels", [](PatternState& s) { s.x = 320.5f; }, "x"},
        StateCase{"y not a number", [](PatternState& s) { s.y = notANumber; }, "y"},
        StateCase{"y infinite", [](PatternState& s) { s.y = -infinity; }, "y"},
        StateCase{"size between whole numbers", [](PatternState& s) { s.size = 10.5f; }, "size"},
        StateCase{"stepCount between whole numbers", [](PatternState& s) { s.stepCount = 0.25f; }, "stepCount"},
        StateCase{"turnRate 2", [](PatternState& s) { s.turnRate = 2; }, "turnRate"},
        StateCase{"variant -1", [](PatternState& s) { s.variant = -1; }, "variant"},
        StateCase{"shapeKind 3", [](PatternState& s) { s.shapeKind = 3; }, "shapeKind"},
        StateCase{"shapeKind 1.5", [](PatternState& s) { s.shapeKind = 1.5f; }, "shapeKind"},
        StateCase{"sizeDelta 0", [](PatternState& s) { s.sizeDelta = 0; }, "sizeDelta"},
        StateCase{"toneFlag 2", [](PatternState& s) { s.toneFlag = 2; }, "toneFlag"},
        StateCase{"size 1 with sizeMin above 2",
                  [](PatternState& s) { s.size = 1; s.sizeMin = std::nextafter(2.0f, 3.0f); }, "sizeMin"},
        StateCase{"size 1 with sizeMin below 1", [](PatternState& s) { s.size = 1; s.sizeMin = 0.5f; }, "sizeMin"},
        StateCase{"size 10 with sizeMin below 5", [](PatternState& s) { s.sizeMin = 4.5f; }, "sizeMin"},
        StateCase{"size 10 with sizeMin 15, a value no draw gives",
                  [](PatternState& s) { s.sizeMin = 15; }, "sizeMin"},
        StateCase{"size 100 with sizeMin above 150",
                  [](PatternState& s) { s.size = 100; s.sizeMin = 150.5f; }, "sizeMin"},
        StateCase{"sizeMin not a number", [](PatternState& s) { s.sizeMin = notANumber; }, "sizeMin"},
        StateCase{"sizeMax below sizeMin", [](PatternState& s) { s.sizeMax = 8; }, "sizeMax"},
        StateCase{"sizeMax above 200", [](PatternState& s) { s.sizeMax = 200.5f; }, "sizeMax"},
        StateCase{"a size changed without pulsing", [](PatternState& s) { s.variant = 0; s.size = 11; }, "size"},
        StateCase{"a pulse two steps below sizeMin",
                  [](PatternState& s) { s.sizeMin = 6; s.size = 4; }, "size"},
        StateCase{"a pulse two steps above sizeMax",
                  [](PatternState& s) { s.sizeMax = 150; s.size = 152; }, "size"},
        StateCase{"colour 15", [](PatternState& s) { s.colour = 15; }, "colour"},
        StateCase{"colour below 1", [](PatternState& s) { s.colour = std::nextafter(1.0f, 0.0f); }, "colour"},
        StateCase{"colour 0, never recoloured", [](PatternState& s) { s.colour = 0; }, "colour"},
        StateCase{"heading of another key", [](PatternState& s) { s.heading = KeyString::character('N'); }, "heading"},
        StateCase{"heading empty", [](PatternState& s) { s.heading = {}; }, "heading"},
        StateCase{"heading of two bytes", [](PatternState& s) { s.heading = KeyString::fromBytes("66"); }, "heading"},
        StateCase{"stepCount past the renewal", [](PatternState& s) { s.stepCount = 30001; }, "stepCount"},
        StateCase{"stepCount negative", [](PatternState& s) { s.stepCount = -1; }, "stepCount"},
        StateCase{"a heading key left pending", [](PatternState& s) { s.pendingKey = KeyString::character('6'); }, "pendingKey"},
        StateCase{"c left pending", [](PatternState& s) { s.pendingKey = KeyString::character('c'); }, "pendingKey"}), test::NamedByPrintTo());

} // namespace
} // namespace trazolin
