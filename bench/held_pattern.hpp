#pragma once
// A run whose pattern keeps its kind: the shape moves, bounces and turns as ever, but no
// renewal comes, so that every step draws the kind measured.

#include <array>
#include <memory>

#include "animator/pattern_state.hpp"
#include "animator/step_loop.hpp"
#include "runtime/quiet_host.hpp"

namespace trazolin::bench {

struct PatternKind {
    const char* name;
    float shapeKind;
    float variant;
    float size;
};

inline constexpr std::array<PatternKind, 6> measuredKinds{{
    {"squares_size10", 0, 0, 10},
    {"squares_size100", 0, 0, 100},
    {"circles_size10", 1, 0, 10},
    {"circles_size100", 1, 0, 100},
    {"scattered_lines", 2, 0, 10},
    {"scattered_circles", 2, 1, 10},
}};

class HeldPatternRun {
public:
    explicit HeldPatternRun(const PatternKind& kind) : kind_(kind) {
        startUp(state_, *runtime_);
        state_.heading = KeyString::character('6');
    }

    void step() {
        state_.shapeKind = kind_.shapeKind;
        state_.variant = kind_.variant;
        state_.size = state_.sizeMin = state_.sizeMax = kind_.size;
        state_.toneFlag = 1;
        state_.turnRate = 1;
        state_.stepCount = 0;  // no renewal
        runStep(state_, *runtime_);
        runtime_->finishStep();
    }
    const DisplaySurface& surface() const { return runtime_->surface; }
    DisplaySurface& surface() { return runtime_->surface; }

private:
    PatternKind kind_;
    QuietHost host_;
    std::unique_ptr<Runtime> runtime_ = std::make_unique<Runtime>(host_, RunSettings{0, 0, false});
    PatternState state_;
};

} // namespace trazolin::bench
