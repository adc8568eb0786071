#pragma once
// The part of the picture that changed since it was last shown, so that a display (or a GIF's
// frame) sends only that part, and shows nothing new when nothing changed.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "runtime/screen.hpp"

namespace trazolin {

// A rectangle of the raster, in pixels.
struct RasterRect {
    int x = 0;
    int y = 0;
    int width = DisplaySurface::width;
    int height = DisplaySurface::height;
    friend bool operator==(RasterRect, RasterRect) = default;
};

// The smallest rectangle that holds every pixel where two rasters of colour numbers differ;
// nullopt when none does. Inline, so that the recording's library, which links none of the
// program's code, shares it.
inline std::optional<RasterRect> changedBetween(const std::uint8_t* before, const std::uint8_t* now) {
    constexpr int width = DisplaySurface::width;
    constexpr int height = DisplaySurface::height;
    int top = height;
    int bottom = -1;
    int left = width;
    int right = -1;
    for (int y = 0; y < height; ++y, now += width, before += width) {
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
    return RasterRect{left, top, right - left + 1, bottom - top + 1};
}

class ShownPicture {
public:
    // The smallest rectangle that holds every pixel of `surface` that differs from the picture
    // last shown; nullopt when none does. Before anything was shown, and after forget, the
    // whole raster.
    std::optional<RasterRect> changedIn(const DisplaySurface& surface) const;
    // `surface` is shown now; `changed` is what changedIn gave for it.
    void shown(const DisplaySurface& surface, RasterRect changed);
    // The display lost what it showed (a window exposed again, resized): all of it is new.
    void forget() { known_ = false; }

private:
    std::array<std::uint8_t, DisplaySurface::width * DisplaySurface::height> pixels_{};
    bool known_ = false;
};

} // namespace trazolin
