#pragma once
// Where the 640 × 480 raster goes in an output of any size, and its pixels written there: the
// arithmetic every screen shares, whatever library shows the result.

#include <array>
#include <cstdint>

#include "platform/raster/changed_region.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

// A rectangle of an output, in its pixels.
struct Placement {
    int x = 0;
    int y = 0;
    int width = DisplaySurface::width;
    int height = DisplaySurface::height;
    friend bool operator==(Placement, Placement) = default;
};

// Where the raster goes in an output of width × height pixels: the largest whole factor that
// fits, centred (scaled down to fit, keeping its shape, in an output smaller than the raster).
Placement letterbox(int width, int height);

// Writes the raster (or only its `part`), each pixel as `factor` × `factor` pixels of
// colours[colour number], into 32-bit pixels whose rows lie `pitch` bytes apart and whose
// first is the raster's top left corner.
void scaleRaster(const DisplaySurface& surface, const std::array<std::uint32_t, 16>& colours, int factor,
                 std::uint8_t* pixels, int pitch, RasterRect part = {});

// Writes the raster scaled to `width` × `height` (each at most the raster's) into 32-bit pixels
// whose rows lie `pitch` bytes apart: each pixel takes the raster pixel under its centre.
void sampleRaster(const DisplaySurface& surface, const std::array<std::uint32_t, 16>& colours, int width, int height,
                  std::uint8_t* pixels, int pitch);

} // namespace trazolin
