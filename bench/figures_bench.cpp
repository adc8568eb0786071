// The figures in pixels set a second, ours beside the other contenders, every one drawing the
// same calls in the same colour onto a 640 × 480 surface. Before any timing, each contender's
// pixels are checked call by call against ours; a contender that sets other pixels is still
// credited with ours (its counters say how far it is off), so that its rate compares the same
// figures.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "contenders.hpp"
#include "figure_calls.hpp"

namespace trazolin::bench {
namespace {

using PixelSets = std::vector<std::vector<std::uint32_t>>;

PixelSets pixelsOfEachCall(Contender& contender, std::size_t calls) {
    PixelSets sets;
    for (std::size_t i = 0; i < calls; ++i) {
        contender.clear();
        contender.drawOne(i);
        sets.push_back(contender.setPixels());
    }
    return sets;
}

struct PixelCheck {
    std::int64_t ourPixels = 0;
    std::int64_t theirPixels = 0;
    std::int64_t callsOff = 0;  // calls whose pixels are not exactly ours
};

const PixelSets& ourPixels(const Figure& figure, const std::vector<Call>& calls) {
    static std::map<std::string, PixelSets> known;
    auto found = known.find(figure.name);
    if (found == known.end()) {
        const auto ours = makeOurs();
        ours->prepare(figure.kind, calls);
        found = known.emplace(figure.name, pixelsOfEachCall(*ours, calls.size())).first;
    }
    return found->second;
}

// Once for each contender and figure, however often the benchmark runs.
PixelCheck checkOnce(const std::string& contender, Contender& them, const Figure& figure,
                     const std::vector<Call>& calls) {
    static std::map<std::pair<std::string, std::string>, PixelCheck> known;
    const auto key = std::pair{contender, figure.name};
    if (const auto found = known.find(key); found != known.end()) return found->second;
    const PixelSets& ours = ourPixels(figure, calls);
    const PixelSets theirs = pixelsOfEachCall(them, calls.size());
    PixelCheck check;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        check.ourPixels += static_cast<std::int64_t>(ours[i].size());
        check.theirPixels += static_cast<std::int64_t>(theirs[i].size());
        if (theirs[i] != ours[i]) ++check.callsOff;
    }
    return known.emplace(key, check).first->second;
}

void drawFigures(benchmark::State& state, const ContenderMaker& maker, const Figure& figure) {
    const std::vector<Call> calls = makeCalls(figure);
    const auto contender = maker.make();
    contender->prepare(figure.kind, calls);
    const PixelCheck check = checkOnce(maker.name, *contender, figure, calls);
    for (auto _ : state) {
        contender->drawAll();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * check.ourPixels);
    state.counters["calls_off"] = static_cast<double>(check.callsOff);
    state.counters["pixels_vs_ours"] = static_cast<double>(check.theirPixels) / static_cast<double>(check.ourPixels);
}

// Ours first: the others are measured against it.
std::vector<ContenderMaker> everyContender() {
    return {{"ours", makeOurs},
            {"ours_pixels", makeOursFromPixels},
            {"simple", makeSimpleRasteriser},
            {"sdl2_gfx", makeSdlGfx},
            {"sdl2_indexed", makeSdlIndexed},
            {"sdl2_argb8888", makeSdlArgb}};
}

// Ours from pixels differs from ours by a cost a call, which only small figures show above the
// machine's noise.
bool measured(const ContenderMaker& maker, const Figure& figure) {
    const bool small = (figure.kind == Kind::box || figure.kind == Kind::circle) && figure.size <= 10;
    return maker.name != "ours_pixels" || (small && !figure.atOnePlace);
}

const int registered = [] {
    for (const Figure& figure : everyFigure()) {
        for (const ContenderMaker& maker : everyContender()) {
            if (!measured(maker, figure)) continue;
            benchmark::RegisterBenchmark(("figures/" + maker.name + "/" + figure.name).c_str(), drawFigures, maker,
                                         figure);
        }
    }
    return 0;
}();

} // namespace
} // namespace trazolin::bench
