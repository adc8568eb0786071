#pragma once
// The colour numbers as 4:2:0 YUV (limited-range BT.601), the form H.264 and VP9 take.

#include <cstdint>

#include "platform/encoders/video_encoder.hpp"

struct SwsContext;

namespace trazolin {

class PaletteToYuv {
public:
    PaletteToYuv();  // throws std::bad_alloc
    ~PaletteToYuv();
    PaletteToYuv(const PaletteToYuv&) = delete;
    PaletteToYuv& operator=(const PaletteToYuv&) = delete;

    // Writes the Y, U and V planes (640 × 480, then 320 × 240 each).
    void convert(FramePixels colours, std::uint8_t* const planes[3], const int strides[3]);

private:
    SwsContext* scaler_;
    std::uint32_t argb_[256] = {};
};

} // namespace trazolin
