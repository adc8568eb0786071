// Beside the circles at scattered places, loops that touch exactly the cache lines each circle
// touches and do nothing else: the fastest of them, in the same run, is the limit that bringing
// in the circle's rows sets (bench/bench_table.py picks it). Before any timing, each loop's
// stores are checked call by call to reach every line of our circle and no other; a loop that
// misses is marked by its counters and taken for no limit. The rates count our pixels for each
// circle, so that each reads as the rate ours would have at that loop's speed. Beside them, for
// reference, two loops on other lines: as many lines as the circle touches, consecutive (the
// order the processor's prefetchers serve best), and the columns of its bounding box.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "circle_line_stamps.hpp"
#include "figure_calls.hpp"
#include "runtime/figures.hpp"

namespace trazolin::bench {
namespace {

constexpr std::uint8_t colour = drawingColour;
constexpr std::ptrdiff_t lineBytes = 64;

using Lines = std::vector<std::uintptr_t>;  // the lines of the pixels set, in increasing order

Lines linesSet(const DisplaySurface& surface) {
    Lines lines;
    const std::uint8_t* const first = surface.pixels().data();
    for (std::size_t i = 0; i < surface.pixels().size(); ++i) {
        if (surface.pixels()[i] == background) continue;
        const auto line = reinterpret_cast<std::uintptr_t>(first + i) / lineBytes;
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    return lines;
}

// A figure's circles on a surface of their own, with the lines and pixels of ours for each.
struct Circles {
    explicit Circles(const Figure& figure) : radius(figure.size) {
        Figures figures{*surface};
        for (const Call& call : makeCalls(figure)) {
            centres.push_back(surface->row(call.y1) + call.x1);
            surface->clear();
            figures.setFirstPoint(static_cast<float>(call.x1), static_cast<float>(call.y1));
            figures.drawCircle(static_cast<float>(radius), colour);
            ourLines.push_back(linesSet(*surface));
            ourPixels += std::count_if(surface->pixels().begin(), surface->pixels().end(),
                                       [](std::uint8_t pixel) { return pixel != background; });
        }
        surface->clear();
    }

    int radius;
    std::unique_ptr<DisplaySurface> surface = std::make_unique<DisplaySurface>();
    std::vector<std::uint8_t*> centres;
    std::vector<Lines> ourLines;
    std::int64_t ourPixels = 0;
};

// Draws the circles `first` and on, `span` of them (1 or 2).
using DrawLines = void (*)(const Circles&, std::size_t first);

template <int Radius, RowOrder Order, int PrefetchAhead>
void stamped(const Circles& circles, std::size_t first) {
    stampCircleLines<Radius, Order, PrefetchAhead>(circles.centres[first], colour);
}

template <int Radius>
void stampedInPairs(const Circles& circles, std::size_t first) {
    stampTwoCirclesLines<Radius, RowOrder::outIn>(circles.centres[first], circles.centres[first + 1], colour);
}

// The run ends from a table of each row, read as the loop goes; both ends are stored even where
// they are one pixel.
template <int Radius>
inline constexpr line_stamp::RunEnds<Radius> runEnds = line_stamp::runEndsOf<Radius>();

inline void storeRowEnds(std::uint8_t* row, int inner, int outer) {
    row[-outer] = colour;
    row[outer] = colour;
    row[-inner] = colour;
    row[inner] = colour;
}

template <int Radius>
void tableTopDown(const Circles& circles, std::size_t first) {
    const auto& ends = runEnds<Radius>;
    std::uint8_t* row = circles.centres[first] - Radius * DisplaySurface::width;
    for (int down = -Radius; down <= Radius; ++down, row += DisplaySurface::width) {
        const int away = down < 0 ? -down : down;
        storeRowEnds(row, ends.inner[away], ends.outer[away]);
    }
}

template <int Radius>
void tableOutIn(const Circles& circles, std::size_t first) {
    const auto& ends = runEnds<Radius>;
    std::uint8_t* const centre = circles.centres[first];
    storeRowEnds(centre, ends.inner[0], ends.outer[0]);
    for (int near = 1, far = Radius; near <= far; ++near, --far) {
        const std::ptrdiff_t nearRows = near * DisplaySurface::width, farRows = far * DisplaySurface::width;
        storeRowEnds(centre - nearRows, ends.inner[near], ends.outer[near]);
        storeRowEnds(centre + nearRows, ends.inner[near], ends.outer[near]);
        storeRowEnds(centre - farRows, ends.inner[far], ends.outer[far]);
        storeRowEnds(centre + farRows, ends.inner[far], ends.outer[far]);
    }
}

// Not the circle's lines: as many, consecutive from the line of its top-left corner (moved back
// where they would pass the surface's end).
void consecutiveLines(const Circles& circles, std::size_t first) {
    std::uint8_t* const begin = circles.surface->row(0);
    const auto count = static_cast<std::ptrdiff_t>(circles.ourLines[first].size());
    const std::ptrdiff_t latest = DisplaySurface::width * DisplaySurface::height - count * lineBytes;
    const std::ptrdiff_t corner = circles.centres[first] - begin - circles.radius * (DisplaySurface::width + 1);
    std::uint8_t* line = begin + std::min(corner, latest);
    for (std::ptrdiff_t i = 0; i < count; ++i, line += lineBytes) *line = colour;
}

// Not the circle's lines either: one byte into each of its bounding box's two columns over its
// rows, top to bottom, which this benchmark once took for the cost of a circle's rows.
void boxColumns(const Circles& circles, std::size_t first) {
    const int radius = circles.radius;
    std::uint8_t* left = circles.centres[first] - radius * (DisplaySurface::width + 1);
    for (int row = 0; row <= 2 * radius; ++row, left += DisplaySurface::width) {
        left[0] = colour;
        left[2 * radius] = colour;
    }
}

struct Variant {
    const char* name;
    DrawLines draw;
    std::size_t span = 1;
};

template <int Radius>
std::vector<Variant> variantsOf() {
    return {
        {"stamp_top_down", stamped<Radius, RowOrder::topDown, 0>},
        {"stamp_centre_out", stamped<Radius, RowOrder::centreOut, 0>},
        {"stamp_out_in", stamped<Radius, RowOrder::outIn, 0>},
        {"stamp_out_in_prefetch_8", stamped<Radius, RowOrder::outIn, 8>},
        {"stamp_out_in_prefetch_32", stamped<Radius, RowOrder::outIn, 32>},
        {"stamp_two_circles", stampedInPairs<Radius>, 2},
        {"table_top_down", tableTopDown<Radius>},
        {"table_out_in", tableOutIn<Radius>},
        {"consecutive_lines", consecutiveLines},
        {"box_columns", boxColumns},
    };
}

struct LineCheck {
    std::int64_t callsOff = 0;  // calls whose lines are not ours (for the circle's own lines)
    double linesVsOurs = 0;     // the lines touched in all, as a share of ours
};

// Each call drawn alone (or each pair, for a loop that takes two), its lines against ours.
LineCheck checkLines(Circles& circles, const Variant& variant) {
    LineCheck check;
    std::int64_t theirCount = 0;
    std::int64_t ourCount = 0;
    for (std::size_t first = 0; first + variant.span <= circles.centres.size(); first += variant.span) {
        circles.surface->clear();
        variant.draw(circles, first);
        const Lines theirs = linesSet(*circles.surface);
        Lines ours;
        for (std::size_t i = first; i < first + variant.span; ++i) {
            ours.insert(ours.end(), circles.ourLines[i].begin(), circles.ourLines[i].end());
        }
        std::sort(ours.begin(), ours.end());
        ours.erase(std::unique(ours.begin(), ours.end()), ours.end());
        if (theirs != ours) check.callsOff += static_cast<std::int64_t>(variant.span);
        theirCount += static_cast<std::int64_t>(theirs.size());
        ourCount += static_cast<std::int64_t>(ours.size());
    }
    circles.surface->clear();
    check.linesVsOurs = static_cast<double>(theirCount) / static_cast<double>(ourCount);
    return check;
}

// Once for each figure and loop, however often the benchmark runs.
Circles& circlesOf(const Figure& figure) {
    static std::map<std::string, std::unique_ptr<Circles>> known;
    auto& circles = known[figure.name];
    if (circles == nullptr) circles = std::make_unique<Circles>(figure);
    return *circles;
}

LineCheck checkOnce(Circles& circles, const Figure& figure, const Variant& variant) {
    static std::map<std::pair<std::string, std::string>, LineCheck> known;
    const auto key = std::pair{std::string(variant.name), figure.name};
    if (const auto found = known.find(key); found != known.end()) return found->second;
    return known.emplace(key, checkLines(circles, variant)).first->second;
}

void touchLines(benchmark::State& state, const Figure& figure, const Variant& variant) {
    Circles& circles = circlesOf(figure);
    const LineCheck check = checkOnce(circles, figure, variant);
    for (auto _ : state) {
        for (std::size_t first = 0; first + variant.span <= circles.centres.size(); first += variant.span) {
            variant.draw(circles, first);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * circles.ourPixels);
    state.counters["calls_off"] = static_cast<double>(check.callsOff);
    state.counters["lines_vs_ours"] = check.linesVsOurs;
}

template <int Radius>
void registerRadius() {
    for (const Figure& figure : everyFigure()) {
        if (figure.kind != Kind::circle || figure.size != Radius || figure.atOnePlace) continue;
        for (const Variant& variant : variantsOf<Radius>()) {
            benchmark::RegisterBenchmark(("circle_lines/" + std::string(variant.name) + "/" + figure.name).c_str(),
                                         touchLines, figure, variant);
        }
    }
}

// The radii of the circles at scattered places.
const int registered = [] {
    registerRadius<10>();
    registerRadius<100>();
    registerRadius<199>();
    return 0;
}();

} // namespace
} // namespace trazolin::bench
