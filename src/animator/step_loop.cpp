#include "animator/step_loop.hpp"

#include "animator/drift.hpp"
#include "animator/shapes.hpp"
#include "runtime/numbers.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

constexpr float renewalInterval = 30000;

bool isHeadingKey(KeyString key) {
    return key == "n" || key == "5" || key == "6" || key == "4" || key == "8" || key == "2";
}

} // namespace

void runStep(PatternState& state, Runtime& runtime) {
    state.stepCount = toSingle(exact(state.stepCount) + 1);
    state.pendingKey = pollKey(runtime);
    if (state.stepCount == renewalInterval || state.pendingKey == "n") renewPattern(state, runtime);
    if (state.pendingKey == "c") {
        state.toneFlag = -state.toneFlag;
        state.pendingKey = {};
    }
    if (isHeadingKey(state.pendingKey)) {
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
