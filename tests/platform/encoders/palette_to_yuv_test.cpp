// The colour numbers in the 4:2:0 YUV that H.264 and VP9 take, against BT.601's limited-range
// definition worked out here in floating point: each pixel's luma, each 2 × 2 block's chroma the
// mean of its four pixels', at every scale.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/encoders/palette_to_yuv.hpp"
#include "scaled_pictures.hpp"

namespace trazolin {
namespace {

struct Yuv {
    double y, u, v;
};

Yuv bt601(std::uint8_t colour) {
    const double r = palette[colour].red, g = palette[colour].green, b = palette[colour].blue;
    return {16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255, 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255,
            128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255};
}

std::uint8_t rounded(double value) { return static_cast<std::uint8_t>(std::lround(value)); }

TEST(PaletteToYuv, LumaIsEachPixelsAndChromaTheMeanOfEachBlock) {
    // Neighbours all of different colours, so that every block mixes four.
    const test::Colours colours = test::paint([](int x, int y) { return static_cast<std::uint8_t>((x + 5 * y) % 16); });
    for (const int scale : {1, 2, 3, 4}) {
        const int w = DisplaySurface::width * scale, h = DisplaySurface::height * scale;
        std::vector<std::uint8_t> y(static_cast<std::size_t>(w * h)), u(y.size() / 4), v(y.size() / 4);
        std::uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
        const int strides[3] = {w, w / 2, w / 2};
        PaletteToYuv(scale).convert(FramePixels(colours.data(), colours.size()), planes, strides);
        const auto colourAt = [&](int x, int row) {
            return colours[static_cast<std::size_t>(row / scale * DisplaySurface::width + x / scale)];
        };
        int wrong = 0;
        for (int row = 0; row < h; ++row) {
            for (int x = 0; x < w; ++x) {
                wrong += y[static_cast<std::size_t>(row * w + x)] != rounded(bt601(colourAt(x, row)).y);
            }
        }
        for (int row = 0; row < h / 2; ++row) {
            for (int x = 0; x < w / 2; ++x) {
                Yuv sum{0, 0, 0};
                for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                    const Yuv one = bt601(colourAt(2 * x + dx, 2 * row + dy));
                    sum.u += one.u / 4;
                    sum.v += one.v / 4;
                }
                const std::size_t at = static_cast<std::size_t>(row * w / 2 + x);
                wrong += u[at] != rounded(sum.u);
                wrong += v[at] != rounded(sum.v);
            }
        }
        EXPECT_EQ(wrong, 0) << "scale " << scale;
    }
}

TEST(PaletteToYuv, AtAnEvenScaleEveryBlockKeepsItsColoursOwnChroma) {
    // One-pixel lines of each colour: 4:2:0 smears them, unless each is two pixels wide.
    const test::Colours lines = test::paint([](int x, int) { return static_cast<std::uint8_t>(x % 16); });
    std::vector<std::uint8_t> y(1280 * 960), u(640 * 480), v(640 * 480);
    std::uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {1280, 640, 640};
    PaletteToYuv(2).convert(FramePixels(lines.data(), lines.size()), planes, strides);
    for (int x = 0; x < 640; ++x) {
        const Yuv own = bt601(static_cast<std::uint8_t>(x % 16));
        ASSERT_EQ(u[static_cast<std::size_t>(x)], rounded(own.u)) << "column " << x;
        ASSERT_EQ(v[static_cast<std::size_t>(x)], rounded(own.v)) << "column " << x;
    }
}

} // namespace
} // namespace trazolin
