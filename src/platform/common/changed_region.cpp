/*
 * Compares a surface with a stored copy of the picture last shown and bounds the differences in
 * one rectangle. changedIn leaves the copy alone; shown brings it up to date from that rectangle,
 * so both calls must see the same surface contents.
 */
#include "platform/common/changed_region.hpp"

#include <algorithm>
#include <cstring>

namespace trazolin {
namespace {

constexpr int width = DisplaySurface::width;
constexpr int height = DisplaySurface::height;

} // namespace

std::optional<RasterRect> ShownPicture::changedIn(const DisplaySurface& surface) const {
    if (!known_) return RasterRect{};
    int top = height;
    int bottom = -1;
    int left = width;
    int right = -1;
    const std::uint8_t* now = surface.pixels().data();
    const std::uint8_t* before = pixels_.data();
    for (int y = 0; y < height; ++y, now += width, before += width) {
        // Past this test the row holds a difference, so both scans below stop without a bounds
        // check.
        if (std::memcmp(now, before, width) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        int first = 0;
        while (now[first] == before[first]) ++first;
        int last = width - 1;
        while (now[last] == before[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0) return std::nullopt;
    // The ends are inclusive, hence the + 1: differences in columns 10 to 12 give a width of 3.
    return RasterRect{left, top, right - left + 1, bottom - top + 1};
}

void ShownPicture::shown(const DisplaySurface& surface, RasterRect changed) {
    // Pixels outside the rectangle already match the copy, so copying its rows alone is enough.
    for (int y = changed.y; y < changed.y + changed.height; ++y) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * width + changed.x;
        std::memcpy(pixels_.data() + at, surface.pixels().data() + at, static_cast<std::size_t>(changed.width));
    }
    known_ = true;
}

} // namespace trazolin
