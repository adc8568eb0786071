/*
 * Judges a PatternState by its values alone and words the first breach it finds. The simple fields
 * are tested first, because the size check after them relies on a whole size and a variant of 0 or
 * 1. That check has no record of the size first drawn, so it infers it from the present size and
 * sizeMin, then tests the pulsing range and the size against it. Bounds are mostly written as a
 * negated "in range", so that a NaN, which fails every comparison, is reported too.
 */
#include "animator/invariants.hpp"

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string_view>

#include "animator/keys.hpp"
#include "runtime/hex.hpp"
#include "runtime/numbers.hpp"

namespace trazolin {
namespace {

// Nine significant digits tell any two singles apart, so a colour just below 15 is not shown as
// 15.
std::string shown(float value) {
    std::ostringstream text;
    text.precision(9);
    text << value;
    return text.str();
}

// Control bytes are escaped so that a key such as Esc cannot garble the message; the quotes make
// an empty key visible.
std::string shown(KeyString key) {
    std::ostringstream text;
    text << '"';
    for (const char c : key.view()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text << c;
        } else {
            std::string escape = "\\x";
            appendHex(escape, byte, 2);
            text << escape;
        }
    }
    text << '"';
    return text.str();
}

// Infinity equals its own truncation, so it has to be ruled out separately.
bool isWhole(float value) { return std::isfinite(value) && std::trunc(value) == value; }

bool isOneOf(float value, std::initializer_list<float> allowed) {
    for (const float candidate : allowed) {
        if (value == candidate) return true;
    }
    return false;
}

// The size a pattern was drawn with, told by its pulsing range: size 1 never pulses, and the
// ranges of sizes 10 and 100 do not meet.
float drawnSize(const PatternState& state) {
    // A pulsing size-10 pattern cannot be mistaken for size 1: its sizeMin is at least 5, and
    // pulsing goes at most one step below that.
    if (state.size == 1) return 1;
    return state.sizeMin < 15 ? 10 : 100;
}

// The bounds follow from drawSizeRange: size 10 gives 10 − 5 + r × 10, from 5 up to 15, and size
// 100 gives 100 − 50 + r × 100, from 50 to 150.
std::optional<std::string> sizeRangeBreach(const PatternState& state) {
    const float drawn = drawnSize(state);
    const float low = drawn == 1 ? 1 : drawn == 10 ? 5 : 50;
    const float high = drawn == 1 ? 2 : drawn == 10 ? 15 : 150;
    // The top of the range is reached by the largest draw, which rounds onto it, except for
    // size 10, where the rounding stays below.
    const bool highIncluded = drawn != 10;
    const bool inRange =
        state.sizeMin >= low && (highIncluded ? state.sizeMin <= high : state.sizeMin < high);
    if (!inRange) {
        return "sizeMin is " + shown(state.sizeMin) + ", outside the range of a size-" +
               shown(drawn) + " pattern";
    }
    if (!(state.sizeMin <= state.sizeMax && state.sizeMax <= 200)) {
        return "sizeMax is " + shown(state.sizeMax) + ", not within sizeMin " +
               shown(state.sizeMin) + " and 200";
    }
    // Only pulsing moves the size away from its draw, and pulsing passes a bound by one step
    // at most before it turns.
    if (state.variant == 0 && state.size != drawn) {
        return "size is " + shown(state.size) + " without pulsing, drawn as " + shown(drawn);
    }
    const Exact size = exact(state.size);
    // The draw itself may lie below sizeMin. With size 10 and sizeMin 14, the first pulse gives
    // 11, still too small, so the direction flips and the size swings between 10 and 11. Hence any
    // size from the draw upwards is allowed as well.
    if (!(state.size >= drawn || size + 1 >= exact(state.sizeMin))) {
        return "size is " + shown(state.size) + ", more than a step below sizeMin " +
               shown(state.sizeMin);
    }
    // Likewise the draw may lie above sizeMax: with size 10 and sizeMax 6 the first pulse still
    // grows to 11 before turning back, so one step above the draw is allowed.
    if (!(size <= exact(drawn) + 1 || size - 1 <= exact(state.sizeMax))) {
        return "size is " + shown(state.size) + ", more than a step above sizeMax " +
               shown(state.sizeMax);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> findInvariantBreach(const PatternState& state) {
    const std::pair<const char*, float> wholeFields[] = {
        {"x", state.x}, {"y", state.y}, {"size", state.size}, {"stepCount", state.stepCount}};
    for (const auto& [name, value] : wholeFields) {
        if (!isWhole(value)) return std::string(name) + " is " + shown(value) + ", not a whole number";
    }
    const std::pair<const char*, float> zeroOrOne[] = {{"turnRate", state.turnRate}, {"variant", state.variant}};
    for (const auto& [name, value] : zeroOrOne) {
        if (!isOneOf(value, {0, 1})) return std::string(name) + " is " + shown(value) + ", not 0 or 1";
    }
    if (!isOneOf(state.shapeKind, {0, 1, 2})) {
        return "shapeKind is " + shown(state.shapeKind) + ", not 0, 1 or 2";
    }
    const std::pair<const char*, float> signs[] = {{"sizeDelta", state.sizeDelta}, {"toneFlag", state.toneFlag}};
    for (const auto& [name, value] : signs) {
        if (!isOneOf(value, {+1, -1})) return std::string(name) + " is " + shown(value) + ", not +1 or -1";
    }
    if (std::optional<std::string> breach = sizeRangeBreach(state)) return breach;
    // 1 before the first recolouring, [1, 15) after it.
    if (!(state.colour >= 1 && state.colour < 15)) {
        return "colour is " + shown(state.colour) + ", outside [1, 15)";
    }
    if (!keys::isHeading(state.heading)) {
        return "heading is " + shown(state.heading) + ", not one of 8 2 4 6 5 n";
    }
    if (!(state.stepCount >= 0 && state.stepCount <= 30000)) {
        return "stepCount is " + shown(state.stepCount) + ", outside 0..30000";
    }
    // A pending key that no handler uses is no breach: it is what ends the run.
    if (keys::isUsed(state.pendingKey)) {
        return "pendingKey is " + shown(state.pendingKey) + ", a key that its handler consumes";
    }
    return std::nullopt;
}

} // namespace trazolin
