#include "platform/encoders/palette_to_yuv.hpp"

extern "C" {
#include <libswscale/swscale.h>
}

#include <new>

namespace trazolin {

PaletteToYuv::PaletteToYuv()
    : scaler_(sws_getContext(DisplaySurface::width, DisplaySurface::height, AV_PIX_FMT_PAL8, DisplaySurface::width,
                             DisplaySurface::height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr)) {
    if (scaler_ == nullptr) throw std::bad_alloc();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        argb_[i] = 0xFF000000u | (std::uint32_t{palette[i].red} << 16) | (std::uint32_t{palette[i].green} << 8) |
                   palette[i].blue;
    }
}

PaletteToYuv::~PaletteToYuv() { sws_freeContext(scaler_); }

void PaletteToYuv::convert(FramePixels colours, std::uint8_t* const planes[3], const int strides[3]) {
    const std::uint8_t* source[4] = {colours.data(), reinterpret_cast<const std::uint8_t*>(argb_), nullptr, nullptr};
    const int sourceStrides[4] = {DisplaySurface::width, 0, 0, 0};
    sws_scale(scaler_, source, sourceStrides, 0, DisplaySurface::height, planes, strides);
}

} // namespace trazolin
