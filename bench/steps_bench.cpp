// Whole steps in process, with the pattern held in each kind: steps a second.

#include <benchmark/benchmark.h>

#include <memory>

#include "animator/pattern_state.hpp"
#include "animator/step_loop.hpp"
#include "quiet_host.hpp"

namespace trazolin {
namespace {

void holdPattern(PatternState& state, float shapeKind, float variant, float size) {
    state.shapeKind = shapeKind;
    state.variant = variant;
    state.size = size;
    state.sizeMin = size;
    state.sizeMax = size;
    state.toneFlag = 1;
    state.turnRate = 1;
    state.stepCount = 0;  // no renewal
}

void steps(benchmark::State& benchState, float shapeKind, float variant, float size) {
    test::QuietHost host;
    auto runtime = std::make_unique<Runtime>(host, RunSettings{0, 0, false});
    PatternState state;
    startUp(state, *runtime);
    state.heading = KeyString::character('6');
    for (auto _ : benchState) {
        holdPattern(state, shapeKind, variant, size);
        runStep(state, *runtime);
        benchmark::DoNotOptimize(runtime->surface.pixels().data());
    }
    benchState.SetItemsProcessed(benchState.iterations());
}

BENCHMARK_CAPTURE(steps, squares_size10, 0.0f, 0.0f, 10.0f);
BENCHMARK_CAPTURE(steps, squares_size100, 0.0f, 0.0f, 100.0f);
BENCHMARK_CAPTURE(steps, circles_size10, 1.0f, 0.0f, 10.0f);
BENCHMARK_CAPTURE(steps, circles_size100, 1.0f, 0.0f, 100.0f);
BENCHMARK_CAPTURE(steps, scattered_lines, 2.0f, 0.0f, 10.0f);
BENCHMARK_CAPTURE(steps, scattered_circles, 2.0f, 1.0f, 10.0f);

} // namespace
} // namespace trazolin
