#pragma once
// The cache lines of a circle as a fixed list of stores, worked out when the benchmark is built:
// one byte at each end of each run of each row, on both sides of the centre. A run is shorter
// than a line, so these stores reach every line the circle touches and no other, with no load
// and no decision between them. The rows come in one of a few orders, and the stores of the
// rows some way ahead may be prefetched for writing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "runtime/midpoint_steps.hpp"
#include "runtime/screen.hpp"

namespace trazolin::bench {

enum class RowOrder {
    topDown,    // one stream, in memory order
    centreOut,  // two streams, from the centre row up and down
    outIn,      // four: from the centre row and from the top and bottom rows at once, as the
                // midpoint circle sets its rows
};

namespace line_stamp {

template <int Radius>
struct RunEnds {
    // For each row below the centre (above it alike), the run's columns right of the centre.
    int inner[Radius + 1];
    int outer[Radius + 1];
};

template <int Radius>
constexpr RunEnds<Radius> runEndsOf() {
    RunEnds<Radius> ends{};
    for (int row = 0; row <= Radius; ++row) ends.inner[row] = Radius + 1, ends.outer[row] = -1;
    midpointSteps(Radius, [&](int x, int y) {
        const auto mark = [&](int column, int row) {
            if (column < ends.inner[row]) ends.inner[row] = column;
            if (column > ends.outer[row]) ends.outer[row] = column;
        };
        mark(x, y);
        mark(y, x);
    });
    return ends;
}

template <int Radius, RowOrder Order>
constexpr std::array<int, 2 * Radius + 1> rowSequence() {
    std::array<int, 2 * Radius + 1> rows{};
    std::size_t next = 0;
    if constexpr (Order == RowOrder::topDown) {
        for (int row = -Radius; row <= Radius; ++row) rows[next++] = row;
    } else if constexpr (Order == RowOrder::centreOut) {
        rows[next++] = 0;
        for (int row = 1; row <= Radius; ++row) rows[next++] = -row, rows[next++] = row;
    } else {
        rows[next++] = 0;
        for (int near = 1, far = Radius; near <= far; ++near, --far) {
            rows[next++] = -near, rows[next++] = near;
            if (far != near) rows[next++] = -far, rows[next++] = far;
        }
    }
    return rows;
}

struct Operation {
    std::ptrdiff_t offset;  // from the centre pixel
    bool prefetch;          // a prefetch for writing, else a store
};

template <int Radius>
struct Operations {
    // Four stores a row at most, and with a prefetch ahead two more.
    std::array<Operation, 6 * (2 * Radius + 1)> list{};
    std::size_t count = 0;
};

// Each row's stores in the given order; with `ahead` rows, before each row's stores the
// prefetches of the row that many rows later in the order (its two outer ends).
template <int Radius, RowOrder Order, int Ahead>
constexpr Operations<Radius> operationsOf() {
    constexpr RunEnds<Radius> ends = runEndsOf<Radius>();
    constexpr auto rows = rowSequence<Radius, Order>();
    Operations<Radius> operations;
    const auto add = [&](std::ptrdiff_t offset, bool prefetch) { operations.list[operations.count++] = {offset, prefetch}; };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (Ahead > 0 && i + Ahead < rows.size()) {
            const int later = rows[i + Ahead];
            const int across = ends.outer[later < 0 ? -later : later];
            add(std::ptrdiff_t{later} * DisplaySurface::width - across, true);
            add(std::ptrdiff_t{later} * DisplaySurface::width + across, true);
        }
        const int row = rows[i];
        const int away = row < 0 ? -row : row;
        const std::ptrdiff_t start = std::ptrdiff_t{row} * DisplaySurface::width;
        add(start - ends.outer[away], false);
        add(start + ends.outer[away], false);
        if (ends.inner[away] != ends.outer[away]) {
            add(start - ends.inner[away], false);
            add(start + ends.inner[away], false);
        }
    }
    return operations;
}

template <int Radius, RowOrder Order, int Ahead>
inline constexpr Operations<Radius> operations = operationsOf<Radius, Order, Ahead>();

template <Operation Op>
inline void perform(std::uint8_t* centre, std::uint8_t colour) {
    if constexpr (Op.prefetch) {
        __builtin_prefetch(centre + Op.offset, 1);
    } else {
        centre[Op.offset] = colour;
    }
}

template <int Radius, RowOrder Order, int Ahead, std::size_t... I>
[[gnu::noinline]] void stampWith(std::uint8_t* centre, std::uint8_t colour, std::index_sequence<I...>) {
    (perform<operations<Radius, Order, Ahead>.list[I]>(centre, colour), ...);
}

template <int Radius, RowOrder Order, std::size_t... I>
[[gnu::noinline]] void stampTwoWith(std::uint8_t* first, std::uint8_t* second, std::uint8_t colour,
                                    std::index_sequence<I...>) {
    ((perform<operations<Radius, Order, 0>.list[I]>(first, colour),
      perform<operations<Radius, Order, 0>.list[I]>(second, colour)),
     ...);
}

} // namespace line_stamp

// The stores of one circle around the pixel `centre`, the circle wholly on the surface.
template <int Radius, RowOrder Order, int PrefetchAhead = 0>
void stampCircleLines(std::uint8_t* centre, std::uint8_t colour) {
    using namespace line_stamp;
    stampWith<Radius, Order, PrefetchAhead>(centre, colour,
                                            std::make_index_sequence<operations<Radius, Order, PrefetchAhead>.count>{});
}

// Two circles' stores interleaved, one of each in turn.
template <int Radius, RowOrder Order>
void stampTwoCirclesLines(std::uint8_t* first, std::uint8_t* second, std::uint8_t colour) {
    using namespace line_stamp;
    stampTwoWith<Radius, Order>(first, second, colour, std::make_index_sequence<operations<Radius, Order, 0>.count>{});
}

} // namespace trazolin::bench
