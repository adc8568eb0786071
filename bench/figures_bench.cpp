// The figures in pixels set a second, ours beside the other contenders, every one drawing the
// same calls in the same colour onto a 640 × 480 surface. Before any timing, each contender's
// pixels are checked call by call against ours; a contender that sets other pixels is still
// credited with ours (its counters say how far it is off), so that its rate compares the same
// figures. Beside the circles at scattered places, the cost of their rows alone (`row_limit/`).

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

// The cache lines of a circle's rows brought in by the fewest instructions there are: one byte
// stored into each of two columns over the circle's 2r + 1 rows, at the circle's own places. A
// circle touches about as many lines (two a row, but for a few short runs at its top and
// bottom), so its time beside this says how much of it is waiting for its rows. The rate counts
// our pixels for each circle, so that it reads as the rate ours would have at the limit.
void storeRowsOfCircles(benchmark::State& state, const Figure& figure) {
    constexpr int width = 640;
    const std::vector<Call> calls = makeCalls(figure);
    std::vector<std::uint8_t> surface(width * 480);
    benchmark::DoNotOptimize(surface.data());
    for (auto _ : state) {
        for (const Call& circle : calls) {
            const int radius = circle.x2;
            std::uint8_t* left = surface.data() + (circle.y1 - radius) * width + circle.x1 - radius;
            for (int row = 0; row <= 2 * radius; ++row, left += width) {
                left[0] = drawingColour;
                left[2 * radius] = drawingColour;
            }
        }
        benchmark::ClobberMemory();
    }
    std::int64_t pixels = 0;
    for (const auto& set : ourPixels(figure, calls)) pixels += static_cast<std::int64_t>(set.size());
    state.SetItemsProcessed(state.iterations() * pixels);
}

const int registered = [] {
    for (const Figure& figure : everyFigure()) {
        if (figure.kind == Kind::circle && figure.size >= 10 && !figure.atOnePlace) {
            benchmark::RegisterBenchmark(("figures/row_limit/" + figure.name).c_str(), storeRowsOfCircles, figure);
        }
        for (const ContenderMaker& maker : everyContender()) {
            benchmark::RegisterBenchmark(("figures/" + maker.name + "/" + figure.name).c_str(), drawFigures, maker,
                                         figure);
        }
    }
    return 0;
}();

} // namespace
} // namespace trazolin::bench
