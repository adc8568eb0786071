/*
 * Sets up the state for a run and draws new pattern parameters when the pattern is renewed. Both
 * paths turn a drawn 0, 1 or 2 into a real size with mapSize before drawSizeRange, which computes
 * the pulsing range from that size. All draws share one random stream, so reordering them changes
 * the pattern a seed gives.
 */
#include "animator/pattern_state.hpp"

#include "runtime/numbers.hpp"

namespace trazolin {
namespace {

// 0, 1 or 2 with chances of about 1/4, 1/2 and 1/4.
float drawOneOfThree(Runtime& runtime) { return intQuotient(exact(runtime.random.next()) * 2, 1); }
// 0 or 1, about evenly.
float drawOneOfTwo(Runtime& runtime) { return intQuotient(exact(runtime.random.next()), 1); }

} // namespace

void startUp(PatternState& state, Runtime& runtime) {
    setScreenMode(runtime, 12);
    state.x = 320;
    state.y = 240;
    state.size = drawOneOfThree(runtime);
    mapSize(state);
    state.colour = 1;
    state.heading = KeyString::character('5');
    state.toneFlag = runtime.settings.tonesAtStart ? -1 : +1;
    state.turnRate = drawOneOfTwo(runtime);
    state.shapeKind = drawOneOfThree(runtime);
    state.variant = drawOneOfTwo(runtime);
    drawSizeRange(state, runtime);
    state.sizeDelta = +1;
}

// Position, colour, heading and tones carry over; only the pattern's own parameters and its age
// start afresh.
void renewPattern(PatternState& state, Runtime& runtime) {
    state.stepCount = 0;
    state.turnRate = drawOneOfTwo(runtime);
    state.shapeKind = drawOneOfThree(runtime);
    state.variant = drawOneOfTwo(runtime);
    state.size = drawOneOfThree(runtime);
    state.sizeDelta = +1;
    clearScreen(runtime);
    mapSize(state);
    drawSizeRange(state, runtime);
}

void mapSize(PatternState& state) {
    // Each test sees what the one before left: testing 0 first would turn 0 into 10.
    if (state.size == 1) state.size = 10;
    if (state.size == 2) state.size = 100;
    if (state.size == 0) state.size = 1;
}

void drawSizeRange(PatternState& state, Runtime& runtime) {
    const Exact size = exact(state.size);
    // Size 10 with draws 0.25 and 0.5 gives sizeMin 10 − 5 + 2.5 = 7.5, then sizeMax 7.5 + 0.5 ×
    // 192.5 = 103.75.
    state.sizeMin = toSingle(size - intQuotient(size, 2) + exact(runtime.random.next()) * size);
    const Exact sizeMin = exact(state.sizeMin);
    state.sizeMax = toSingle(sizeMin + exact(runtime.random.next()) * (200 - sizeMin));
}

} // namespace trazolin
