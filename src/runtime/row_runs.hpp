#pragma once
// Runs of pixels along a row and down the two sides of a box: the stores every figure is made of.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/screen.hpp"

namespace trazolin {

inline constexpr std::ptrdiff_t rowStride = DisplaySurface::width;

// Fills a run of fewer than 64 pixels without the cost of a call: two stores of the widest size
// that fits, the second overlapping the first, or eight-byte stores up to the last.
inline void fillShortRun(std::uint8_t* start, std::uint8_t colour, std::size_t count) {
    const std::uint64_t eight = 0x0101010101010101ull * colour;
    if (count >= 8) {
        for (std::size_t at = 0; at + 8 < count; at += 8) std::memcpy(start + at, &eight, 8);
        std::memcpy(start + count - 8, &eight, 8);
    } else if (count >= 4) {
        const auto four = static_cast<std::uint32_t>(eight);
        std::memcpy(start, &four, 4);
        std::memcpy(start + count - 4, &four, 4);
    } else if (count >= 2) {
        const auto two = static_cast<std::uint16_t>(eight);
        std::memcpy(start, &two, 2);
        std::memcpy(start + count - 2, &two, 2);
    } else if (count == 1) {
        *start = colour;
    }
}

inline constexpr std::size_t shortestLongRun = 64;

inline void fillRun(std::uint8_t* start, std::uint8_t colour, std::size_t count) {
    if (count >= shortestLongRun) {
        std::memset(start, colour, count);
    } else {
        fillShortRun(start, colour, count);
    }
}

// The sides of a box between its rows, two rows a pass.
inline void fillBoxColumns(std::uint8_t* leftColumn, std::ptrdiff_t across, int rows, std::uint8_t colour) {
    for (; rows >= 2; rows -= 2, leftColumn += 2 * rowStride) {
        leftColumn[0] = colour;
        leftColumn[across] = colour;
        leftColumn[rowStride] = colour;
        leftColumn[rowStride + across] = colour;
    }
    if (rows > 0) {
        leftColumn[0] = colour;
        leftColumn[across] = colour;
    }
}

} // namespace trazolin
