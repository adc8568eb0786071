// The stores a step of each held kind needs, and nothing else, for the steps' table: a step's
// rate as a fraction of this limit says how much of it goes to anything but setting pixels.
// Squares and circles: row fills of the shape's width and single-byte stores down its two
// columns, the shape moving a pixel a step (a circle's rows hold two pixels each but for a few
// short runs at its top and bottom). Scattered figures: a fill for each run of a figure's pixels
// in a row and a single-byte store for a pixel alone, a figure drawn as the scatter draws them
// each step.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "held_pattern.hpp"
#include "runtime/figures.hpp"

namespace trazolin::bench {
namespace {

constexpr std::uint8_t colour = 9;
constexpr int width = DisplaySurface::width;

struct Run {
    std::ptrdiff_t start;  // from the surface's first pixel
    std::size_t length;
};

// The runs of pixels that `draw` sets on a cleared surface, row by row.
template <typename Draw>
std::vector<Run> pixelRuns(Draw draw) {
    auto surface = std::make_unique<DisplaySurface>();
    Figures figures(*surface);
    draw(figures);
    std::vector<Run> runs;
    const auto& pixels = surface->pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] == background) continue;
        const bool continues = i % width != 0 && pixels[i - 1] != background;
        if (continues) {
            ++runs.back().length;
        } else {
            runs.push_back({static_cast<std::ptrdiff_t>(i), 1});
        }
    }
    return runs;
}

void fill(std::uint8_t* start, std::size_t length) {
    if (length == 1) {
        *start = colour;
    } else {
        std::memset(start, colour, length);
    }
}

void squareStores(benchmark::State& state, int size) {
    auto surface = std::make_unique<DisplaySurface>();
    const int side = 2 * size + 1;
    const int travel = width - side;
    int x = 0;
    for (auto _ : state) {
        std::uint8_t* topLeft = surface->row(240 - size) + x;
        std::memset(topLeft, colour, static_cast<std::size_t>(side));
        std::memset(topLeft + 2 * size * width, colour, static_cast<std::size_t>(side));
        for (std::uint8_t* row = topLeft + width; row < topLeft + 2 * size * width; row += width) {
            row[0] = colour;
            row[2 * size] = colour;
        }
        benchmark::ClobberMemory();
        if (++x == travel) x = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void scatterStores(benchmark::State& state, bool circles) {
    std::mt19937 random(777);
    std::uniform_real_distribution<float> across(0, 630), down(0, 480), radius(0, 100);
    std::vector<std::vector<Run>> figures;
    for (int i = 0; i < 1024; ++i) {
        const float x1 = across(random), y1 = down(random), x2 = across(random), y2 = down(random), r = radius(random);
        figures.push_back(pixelRuns([&](Figures& f) {
            f.setFirstPoint(x1, y1);
            if (circles) {
                f.drawCircle(r, colour);
            } else {
                f.setSecondPoint(x2, y2);
                f.drawLine(colour, solidStyle, plainLine);
            }
        }));
    }
    auto surface = std::make_unique<DisplaySurface>();
    std::size_t next = 0;
    for (auto _ : state) {
        std::uint8_t* const pixels = surface->row(0);
        for (const Run& run : figures[next]) fill(pixels + run.start, run.length);
        benchmark::ClobberMemory();
        next = (next + 1) % figures.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void storeLimit(benchmark::State& state, const PatternKind& kind) {
    const int size = static_cast<int>(kind.size);
    if (kind.shapeKind != 2) {
        squareStores(state, size);
    } else {
        scatterStores(state, kind.variant == 1);
    }
}

const int registered = [] {
    for (const PatternKind& kind : measuredKinds) {
        benchmark::RegisterBenchmark((std::string("store_limit/") + kind.name).c_str(), storeLimit, kind);
    }
    return 0;
}();

} // namespace
} // namespace trazolin::bench
