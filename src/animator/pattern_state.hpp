#pragma once
// The animator's one record, its start-up and the drawing of fresh pattern parameters.

#include "runtime/keyboard.hpp"
#include "runtime/runtime.hpp"

namespace trazolin {

// Every number is a single, counters, flags and selectors included.
struct PatternState {
    float x = 0;
    float y = 0;
    float size = 0;
    float colour = 0;
    KeyString heading;
    float toneFlag = 0;   // +1 tones off, -1 on
    float turnRate = 0;   // 0 or 1
    float shapeKind = 0;  // 0 squares, 1 circles, 2 scatter
    float variant = 0;    // 0 or 1: lines or circles in the scatter; 1 makes the size pulse
    float sizeMin = 0;
    float sizeMax = 0;
    float sizeDelta = 0;  // +1 or -1
    KeyString pendingKey;
    float stepCount = 0;
};

void startUp(PatternState& state, Runtime& runtime);
void renewPattern(PatternState& state, Runtime& runtime);
// A drawn size of 0, 1 or 2 becomes 1, 10 or 100.
void mapSize(PatternState& state);
void drawSizeRange(PatternState& state, Runtime& runtime);

} // namespace trazolin
