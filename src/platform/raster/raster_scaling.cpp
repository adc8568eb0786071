/*
 * Fits the raster into an output and writes its colour numbers there as 32-bit colours. letterbox
 * gives the place; scaleRaster repeats pixels for a whole factor, while sampleRaster picks one
 * raster pixel for each output pixel. Both mask the colour number to 0–15, so it stays inside the
 * table of colours.
 */
#include "platform/raster/raster_scaling.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace trazolin {
namespace {

constexpr int rasterWidth = DisplaySurface::width;
constexpr int rasterHeight = DisplaySurface::height;

} // namespace

Placement letterbox(int width, int height) {
    // At 1920 × 1080 the factors are 3 and 2, so 2 is taken: 1280 × 960 at (320, 60).
    const int factor = std::min(width / rasterWidth, height / rasterHeight);
    int shownWidth = rasterWidth * factor;
    int shownHeight = rasterHeight * factor;
    if (factor < 1) {
        // Compares the two shapes by cross products, without rounding. 500 × 480 is limited by its
        // width, 240000 <= 307200, so the raster shows as 500 × 375 at (0, 52).
        if (static_cast<long>(width) * rasterHeight <= static_cast<long>(height) * rasterWidth) {
            shownWidth = width;
            shownHeight = static_cast<int>(static_cast<long>(width) * rasterHeight / rasterWidth);
        } else {
            shownHeight = height;
            shownWidth = static_cast<int>(static_cast<long>(height) * rasterWidth / rasterHeight);
        }
    }
    return {(width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight};
}

void scaleRaster(const DisplaySurface& surface, const std::array<std::uint32_t, 16>& colours, int factor,
                 std::uint8_t* pixels, int pitch, RasterRect part) {
    const auto rowBytes = static_cast<std::size_t>(part.width * factor) * sizeof(std::uint32_t);
    for (int y = part.y; y < part.y + part.height; ++y) {
        const std::uint8_t* source = surface.pixels().data() + static_cast<std::ptrdiff_t>(y) * rasterWidth + part.x;
        // `pixels` is the raster's corner and not the part's, so the part lands where a whole
        // drawing would put it.
        std::uint8_t* first = pixels + static_cast<std::ptrdiff_t>(y) * factor * pitch +
                              static_cast<std::ptrdiff_t>(part.x) * factor * 4;
        auto* row = reinterpret_cast<std::uint32_t*>(first);
        if (factor == 1) {
            for (int x = 0; x < part.width; ++x) row[x] = colours[source[x] & 0x0F];
        } else if (factor == 2) {
            for (int x = 0; x < part.width; ++x) row[2 * x] = row[2 * x + 1] = colours[source[x] & 0x0F];
        } else {
            for (int x = 0; x < part.width; ++x) {
                const std::uint32_t colour = colours[source[x] & 0x0F];
                std::fill_n(row + x * factor, factor, colour);
            }
        }
        // Copies only the part's own bytes, so the pixels beside it stay as they were.
        for (int copy = 1; copy < factor; ++copy) std::memcpy(first + copy * pitch, first, rowBytes);
    }
}

void sampleRaster(const DisplaySurface& surface, const std::array<std::uint32_t, 16>& colours, int width, int height,
                  std::uint8_t* pixels, int pitch) {
    const std::uint8_t* source = surface.pixels().data();
    std::vector<int> columns(static_cast<std::size_t>(width));
    // The centre x + 1/2 is doubled to stay in integers: at width 320, x = 0 takes column 1 and x
    // = 319 column 639, so the index never reaches 640.
    for (int x = 0; x < width; ++x) columns[static_cast<std::size_t>(x)] = (2 * x + 1) * rasterWidth / (2 * width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* sourceRow = source + static_cast<std::ptrdiff_t>((2 * y + 1) * rasterHeight / (2 * height)) * rasterWidth;
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < width; ++x) row[x] = colours[sourceRow[columns[static_cast<std::size_t>(x)]] & 0x0F];
    }
}

} // namespace trazolin
