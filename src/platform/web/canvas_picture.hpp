#pragma once
// The canvas's copy of the picture, as RGBA bytes. It is brought up to date only where the
// picture changed since it was last shown, a band of whole rows, so that a frame costs the page
// no more than the rows the steps drew into.

#include <array>
#include <cstdint>

#include "runtime/screen.hpp"

namespace trazolin {

class CanvasPicture {
public:
    // Rows [first, first + count) changed; none when count is 0.
    struct Band {
        int first = 0;
        int count = 0;
        friend bool operator==(Band, Band) = default;
    };

    // Brings the copy up to date with `surface` and gives the rows that changed. The first
    // update gives every row: the canvas may still show another run's picture.
    Band update(const DisplaySurface& surface);
    // Red, green, blue and an opaque alpha for each pixel, row after row.
    const std::uint8_t* rgba() const { return reinterpret_cast<const std::uint8_t*>(rgba_.data()); }
    // The colour number of each pixel the copy holds, row after row.
    const std::uint8_t* colourNumbers() const { return shown_.data(); }

private:
    static constexpr int width = DisplaySurface::width;
    static constexpr int height = DisplaySurface::height;

    bool rowChanged(const DisplaySurface& surface, int y) const;

    bool shownOnce_ = false;
    std::array<std::uint8_t, width * height> shown_{};  // the colour numbers the copy holds
    std::array<std::uint32_t, width * height> rgba_{};
};

} // namespace trazolin
