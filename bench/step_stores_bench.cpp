// The stores a step of each held kind needs, and nothing else, for the steps' table: a step's
// rate as a fraction of theirs says how much of it goes to anything but setting pixels. Not a
// limit: no faster way of making these stores was searched for, and the scatter's replay reads
// its runs from memory, which a step does not, so that a step may pass it.
// Squares and circles: row fills of the shape's width and single-byte stores down its two
// columns, the shape moving a pixel a step (a circle's rows hold two pixels each but for a few
// short runs at its top and bottom). Scattered figures: the pixels that 256 held steps really
// store, in any colour (before each step the surface is filled with a value no colour has, so
// that a store of the background shows too), set again step by step as runs of a row, each
// by the fewest stores its length allows.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "held_pattern_benchmarks.hpp"

namespace trazolin::bench {
namespace {

constexpr std::uint8_t colour = 9;
constexpr std::uint8_t noColour = 0xFF;
constexpr int width = DisplaySurface::width;
constexpr int capturedSteps = 256;  // their runs stay in the second-level cache

// A run in one word, so that reading the runs costs the replay as little as it can: its first
// pixel's index (below 2^19) and its length.
struct Run {
    std::uint32_t start : 19;
    std::uint32_t length : 13;
};

// The runs of pixels that differ from `noColour`, row by row.
std::vector<Run> storedRuns(const DisplaySurface& surface) {
    std::vector<Run> runs;
    const auto& pixels = surface.pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] == noColour) continue;
        const bool continues = i % width != 0 && pixels[i - 1] != noColour;
        if (continues) {
            ++runs.back().length;
        } else {
            runs.push_back({static_cast<std::uint32_t>(i), 1});
        }
    }
    return runs;
}

std::vector<std::vector<Run>> heldStepRuns(const PatternKind& kind) {
    HeldPatternRun run(kind);
    std::vector<std::vector<Run>> steps;
    for (int i = 0; i < capturedSteps; ++i) {
        DisplaySurface& surface = run.surface();
        std::memset(surface.row(0), noColour, surface.pixels().size());
        run.step();
        steps.push_back(storedRuns(surface));
    }
    return steps;
}

// Two stores of a word of `colour`, the second ending where the run ends.
template <typename Word>
void fillTwoWords(std::uint8_t* start, std::size_t length) {
    const auto word = static_cast<Word>(0x0101010101010101ull * colour);
    std::memcpy(start, &word, sizeof word);
    std::memcpy(start + length - sizeof word, &word, sizeof word);
}

void fill(std::uint8_t* start, std::size_t length) {
    if (length == 1) {
        *start = colour;
    } else if (length < 4) {
        fillTwoWords<std::uint16_t>(start, length);
    } else if (length < 8) {
        fillTwoWords<std::uint32_t>(start, length);
    } else if (length <= 16) {
        fillTwoWords<std::uint64_t>(start, length);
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

void scatterStores(benchmark::State& state, const PatternKind& kind) {
    const std::vector<std::vector<Run>> steps = heldStepRuns(kind);
    auto surface = std::make_unique<DisplaySurface>();
    std::size_t next = 0;
    for (auto _ : state) {
        std::uint8_t* const pixels = surface->row(0);
        for (const Run& run : steps[next]) fill(pixels + run.start, run.length);
        benchmark::ClobberMemory();
        next = next + 1 == steps.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void storesAlone(benchmark::State& state, const PatternKind& kind) {
    const int size = static_cast<int>(kind.size);
    if (kind.shapeKind != 2) {
        squareStores(state, size);
    } else {
        scatterStores(state, kind);
    }
}

const int registered = registerForEachKind("step_stores", storesAlone);

} // namespace
} // namespace trazolin::bench
