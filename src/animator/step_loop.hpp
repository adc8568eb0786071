#pragma once
// The step loop: the program's only outer loop.

#include "animator/pattern_state.hpp"

namespace trazolin {

// One step: count, poll, renew, steer, draw, drift.
void runStep(PatternState& state, Runtime& runtime);
// Start-up and the loop until a key the animator does not use; ends through endProgram.
[[noreturn]] void runAnimator(PatternState& state, Runtime& runtime);

} // namespace trazolin
