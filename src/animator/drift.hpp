#pragma once
// The drift phase of a step: the size pulses, the shape bounces off the edges (with a tone when
// tones are on), turns now and then at random and takes a new colour.

#include <cstdint>

#include "animator/pattern_state.hpp"
#include "runtime/numbers.hpp"

namespace trazolin {

void drift(PatternState& state, Runtime& runtime);
void pulseSize(PatternState& state);
void bounceAtEdges(PatternState& state, Runtime& runtime);
void idleCount();
void randomTurn(PatternState& state, Runtime& runtime);
void recolour(PatternState& state, Runtime& runtime);

// The pitch a bounce asks for. A pitch below the speaker's range is raised to 37 Hz, so that a
// bounce never ends the run; exactly 0 stays a silent pause.
std::int16_t bouncePitch(Exact frequency);

} // namespace trazolin
