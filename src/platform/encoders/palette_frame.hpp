#pragma once
// A codec's input picture made from colour numbers, `scale` times as wide and high: BGR0
// straight from the palette (exact), or 4:2:0 YUV. The picture's buffer keeps what it held, so
// only the rows that changed since the last picture are made again.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/encoders/av_handles.hpp"
#include "platform/encoders/palette_to_yuv.hpp"

namespace trazolin {

class PaletteFrame {
public:
    // Throws std::runtime_error when the buffer cannot be had.
    PaletteFrame(AVPixelFormat format, int scale);

    // The picture of `colours` (640 × 480), for the codec to take.
    AVFrame* picture(const std::uint8_t* colours);

private:
    void fillRows(const std::uint8_t* colours, int first, int end);

    FramePointer frame_;
    int scale_;
    std::optional<PaletteToYuv> toYuv_;
    std::array<std::uint32_t, 16> bgr0_{};
    std::vector<std::uint8_t> held_;  // the colours the buffer shows
    bool holds_ = false;
};

} // namespace trazolin
