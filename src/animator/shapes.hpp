#pragma once
// The drawing phase of a step: move and outline the square or circle, or scatter a line or a
// circle. Nothing is ever erased.

#include "animator/pattern_state.hpp"

namespace trazolin {

// Moves the shape first, then draws it where it now stands (or scatters a line or a circle).
void drawAndMove(PatternState& state, Runtime& runtime);
void drawShape(PatternState& state, Runtime& runtime);
void drawScatter(PatternState& state, Runtime& runtime);

} // namespace trazolin
