#pragma once
// The colour numbers as 4:2:0 YUV (limited-range BT.601), the form H.264 and VP9 take: each
// pixel's luma from its colour, each 2 × 2 block's chroma the mean of its four pixels'. At an even
// scale a block is one colour, so no colour is lost.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/encoders/video_encoder.hpp"

namespace trazolin {

class PaletteToYuv {
public:
    explicit PaletteToYuv(int scale = 1);

    // Writes the Y, U and V planes (640 × 480 times the scale, then a quarter of that each).
    void convert(FramePixels colours, std::uint8_t* const planes[3], const int strides[3]) const {
        convertRows(colours, planes, strides, 0, DisplaySurface::height);
    }
    // Writes only what raster rows `first` to `end` (not included) make of the planes.
    void convertRows(FramePixels colours, std::uint8_t* const planes[3], const int strides[3], int first,
                     int end) const;

private:
    int scale_;
    std::array<std::uint8_t, 16> luma_{};
    // Two neighbours' chroma summed, at [left · 16 + right]: U in the low half, V in the high,
    // each to 2^-14, fine enough that a block's mean rounds as the exact values' mean does.
    std::array<std::uint64_t, 256> chromaPairs_{};
    // The raster columns under the two columns of each chroma sample of the scaled picture.
    std::vector<std::uint16_t> leftColumn_, rightColumn_;
};

} // namespace trazolin
