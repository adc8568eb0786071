/*
 * Each step polls one key into pendingKey, which the loop then tests: a key that is used gets
 * cleared, and one still there when the step ends stops the loop.
 */
#include "animator/step_loop.hpp"

#include "animator/drift.hpp"
#include "animator/keys.hpp"
#include "animator/shapes.hpp"
#include "runtime/numbers.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

constexpr float renewalInterval = 30000;

} // namespace

void runStep(PatternState& state, Runtime& runtime) {
    state.stepCount = toSingle(exact(state.stepCount) + 1);
    state.pendingKey = pollKey(runtime);
    // Whole numbers this small are exact in single precision, so the count can be compared with
    // ==.
    if (state.stepCount == renewalInterval || state.pendingKey == keys::newPattern) renewPattern(state, runtime);
    if (state.pendingKey == keys::tones) {
        state.toneFlag = -state.toneFlag;
        // Cleared so that the loop does not take a used key for the one that ends it.
        state.pendingKey = {};
    }
    if (keys::isHeading(state.pendingKey)) {
        state.heading = state.pendingKey;
        state.pendingKey = {};
    }
    drawAndMove(state, runtime);
    drift(state, runtime);
}

void runAnimator(PatternState& state, Runtime& runtime) {
    startUp(state, runtime);
    while (state.pendingKey.empty()) {
        runStep(state, runtime);
        runtime.finishStep();
    }
    endProgram();
}

} // namespace trazolin
