/*
 * Keeps an RGBA copy of the surface and finds the band of rows that differs from the picture last
 * given out. update narrows the band from the top and the bottom with rowChanged, then refreshes
 * both the colour numbers and the RGBA pixels inside it.
 */
#include "platform/web/canvas_picture.hpp"

#include <bit>
#include <cstring>

namespace trazolin {
namespace {

// The palette as the canvas's bytes in memory: red, green, blue, opaque.
constexpr std::array<std::uint32_t, 16> rgbaPalette = [] {
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Red sits in the lowest byte, which little-endian memory stores first.
        colours[i] = 0xFF000000u | static_cast<std::uint32_t>(palette[i].blue) << 16 |
                     static_cast<std::uint32_t>(palette[i].green) << 8 | palette[i].red;
    }
    return colours;
}();
static_assert(std::endian::native == std::endian::little, "the canvas's bytes are laid out little-endian");

} // namespace

bool CanvasPicture::rowChanged(const DisplaySurface& surface, int y) const {
    // Eight colour numbers at a time: this look at every row is most of a frame's work.
    const std::uint8_t* now = surface.pixels().data() + static_cast<std::ptrdiff_t>(y) * width;
    const std::uint8_t* before = shown_.data() + static_cast<std::ptrdiff_t>(y) * width;
    // Whole steps of 8 need a width divisible by 8: 640 gives 80 comparisons a row.
    for (int x = 0; x < width; x += 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, now + x, 8);
        std::memcpy(&b, before + x, 8);
        if (a != b) return true;
    }
    return false;
}

CanvasPicture::Band CanvasPicture::update(const DisplaySurface& surface) {
    int first = 0;
    int last = height - 1;
    if (shownOnce_) {
        while (first < height && !rowChanged(surface, first)) ++first;
        // Past this test row `first` is known to differ, so the upward search below stops there at
        // the latest.
        if (first == height) return {};
        while (!rowChanged(surface, last)) --last;
    }
    shownOnce_ = true;
    const std::size_t from = static_cast<std::size_t>(first) * width;
    const std::size_t to = static_cast<std::size_t>(last + 1) * width;
    const std::uint8_t* colours = surface.pixels().data();
    for (std::size_t i = from; i < to; ++i) {
        shown_[i] = colours[i];
        rgba_[i] = rgbaPalette[colours[i] & 0x0F];
    }
    // Unchanged rows between two changed ones are included: changes in rows 10 and 20 give {10,
    // 11}.
    return {first, last - first + 1};
}

} // namespace trazolin
