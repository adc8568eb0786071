/*
 * Keeps a copy of the picture last shown and compares new ones with it; shown must follow
 * changedIn for the same surface.
 */
#include "platform/raster/changed_region.hpp"

#include <cstring>

namespace trazolin {
namespace {

constexpr int width = DisplaySurface::width;

} // namespace

std::optional<RasterRect> ShownPicture::changedIn(const DisplaySurface& surface) const {
    if (!known_) return RasterRect{};
    return changedBetween(pixels_.data(), surface.pixels().data());
}

void ShownPicture::shown(const DisplaySurface& surface, RasterRect changed) {
    // Outside `changed` the copy already equals the surface, so copying these rows brings all of
    // it up to date.
    for (int y = changed.y; y < changed.y + changed.height; ++y) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * width + changed.x;
        std::memcpy(pixels_.data() + at, surface.pixels().data() + at, static_cast<std::size_t>(changed.width));
    }
    known_ = true;
}

} // namespace trazolin
