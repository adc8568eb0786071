#pragma once
// The part of the picture that changed since it was last shown, so that a display sends only
// that part, and shows nothing new when nothing changed.

#include <array>
#include <cstdint>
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
