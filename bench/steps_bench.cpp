// Whole steps in process, with the pattern held in each kind: steps a second.

#include <benchmark/benchmark.h>

#include <string>

#include "held_pattern.hpp"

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

const int registered = [] {
    for (const PatternKind& kind : measuredKinds) {
        benchmark::RegisterBenchmark((std::string("steps/") + kind.name).c_str(), steps, kind);
    }
    return 0;
}();

} // namespace
} // namespace trazolin::bench
