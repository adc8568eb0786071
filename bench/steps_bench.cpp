// Whole steps in process, with the pattern held in each kind: steps a second.

#include <benchmark/benchmark.h>

#include "held_pattern_benchmarks.hpp"

namespace trazolin::bench {
namespace {

void steps(benchmark::State& benchState, const PatternKind& kind) {
    HeldPatternRun run(kind);
    for (auto _ : benchState) {
        run.step();
        benchmark::DoNotOptimize(run.surface().pixels().data());
    }
    benchState.SetItemsProcessed(benchState.iterations());
}

const int registered = registerForEachKind("steps", steps);

} // namespace
} // namespace trazolin::bench
