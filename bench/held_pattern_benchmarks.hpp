#pragma once
// Registers a benchmark once for each measured kind, as FAMILY/KIND: the steps' table pairs
// each step with its stores alone by that name.

#include <benchmark/benchmark.h>

#include <string>

#include "held_pattern.hpp"

namespace trazolin::bench {

template <typename Measure>
int registerForEachKind(const char* family, Measure measure) {
    for (const PatternKind& kind : measuredKinds) {
        benchmark::RegisterBenchmark((std::string(family) + "/" + kind.name).c_str(), measure, kind);
    }
    return 0;
}

} // namespace trazolin::bench
