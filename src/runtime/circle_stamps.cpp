#include "runtime/circle_stamps.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "runtime/midpoint_steps.hpp"
#include "runtime/screen.hpp"

namespace trazolin {
namespace {

constexpr int largestRadius = stampedRadii - 1;
constexpr int side = 2 * largestRadius + 1;

// The midpoint circle's pixels as a grid around its centre.
struct CircleGrid {
    bool set[side][side]{};
};

constexpr CircleGrid gridOf(int radius) {
    CircleGrid grid;
    const auto mark = [&](int across, int down) { grid.set[largestRadius + down][largestRadius + across] = true; };
    midpointSteps(radius, [&](int x, int y) {
        mark(x, y), mark(-x, y), mark(x, -y), mark(-x, -y);
        mark(y, x), mark(-y, x), mark(y, -x), mark(-y, -x);
    });
    return grid;
}

struct Store {
    std::ptrdiff_t offset;  // from the centre pixel
    int width;              // 1, 2, 4 or 8 bytes
};

// The stores that cover a run: one when its length is a store's width, else two of the widest
// width that fits, the second overlapping the first (or eight-byte stores up to the last).
template <typename Emit>
constexpr void storesOfRun(std::ptrdiff_t start, int length, Emit emit) {
    int width = 1;
    while (width * 2 <= length && width < 8) width *= 2;
    for (int at = 0; at + width < length; at += width) emit(Store{start + at, width});
    emit(Store{start + length - width, width});
}

template <typename Emit>
constexpr void storesOfCircle(int radius, Emit emit) {
    const CircleGrid grid = gridOf(radius);
    for (int down = -radius; down <= radius; ++down) {
        const auto& row = grid.set[largestRadius + down];
        for (int across = -radius; across <= radius;) {
            if (!row[largestRadius + across]) {
                ++across;
                continue;
            }
            int length = 0;
            while (across + length <= radius && row[largestRadius + across + length]) ++length;
            storesOfRun(static_cast<std::ptrdiff_t>(down) * DisplaySurface::width + across, length, emit);
            across += length;
        }
    }
}

constexpr std::size_t storeCount(int radius) {
    std::size_t count = 0;
    storesOfCircle(radius, [&](Store) { ++count; });
    return count;
}

template <int Radius>
constexpr auto storesOf() {
    std::array<Store, storeCount(Radius)> stores{};
    std::size_t next = 0;
    storesOfCircle(Radius, [&](Store store) { stores[next++] = store; });
    return stores;
}

template <int Radius>
inline constexpr auto stampStores = storesOf<Radius>();

template <int Width>
inline void storeWidth(std::uint8_t* at, std::uint64_t eight) {
    std::memcpy(at, &eight, Width);  // the low bytes: every byte of eight is the colour
}

template <int Radius, std::size_t... I>
void stampWith(std::uint8_t* centre, std::uint64_t eight, std::index_sequence<I...>) {
    (storeWidth<stampStores<Radius>[I].width>(centre + stampStores<Radius>[I].offset, eight), ...);
}

template <int Radius>
inline void stamp(std::uint8_t* centre, std::uint8_t colour) {
    stampWith<Radius>(centre, 0x0101010101010101ull * colour, std::make_index_sequence<stampStores<Radius>.size()>{});
}

template <std::size_t... Radius>
void stampOneOf(int radius, std::uint8_t* centre, std::uint8_t colour, std::index_sequence<Radius...>) {
    // A chain of tests that the compiler makes one jump, with every stamp drawn in place.
    (void)((radius == static_cast<int>(Radius) && (stamp<static_cast<int>(Radius)>(centre, colour), true)) || ...);
}

} // namespace

void stampCircle(std::uint8_t* centre, int radius, std::uint8_t colour) {
    stampOneOf(radius, centre, colour, std::make_index_sequence<stampedRadii>{});
}

} // namespace trazolin
