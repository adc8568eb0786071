/*
 * Checks where a 640 x 480 raster lands on outputs of many sizes, and how its pixels are enlarged
 * into a 32-bit pixel buffer. The placement cases compare letterbox() with rectangles worked out
 * by hand. The scaling tests fill their buffers with 0xEE first, so a pixel that scaleRaster() did
 * not touch can be told from one it wrote.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "case_names.hpp"
#include "platform/raster/raster_scaling.hpp"

namespace trazolin {
namespace {

struct OutputCase {
    int width, height;
    Placement shown;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

class LetterboxedOutputs : public testing::TestWithParam<OutputCase> {};

TEST_P(LetterboxedOutputs, PlaceTheRaster) {
    const Placement shown = letterbox(GetParam().width, GetParam().height);
    const Placement expected = GetParam().shown;
    EXPECT_EQ(shown.x, expected.x);
    EXPECT_EQ(shown.y, expected.y);
    EXPECT_EQ(shown.width, expected.width);
    EXPECT_EQ(shown.height, expected.height);
}

// The factor is the largest whole number that fits both ways, and the rest is split evenly. For
// 3840 x 2160, 3840 / 640 is 6 but 2160 / 480 is 4.5, so the factor is 4: 2560 x 1920 at (640,
// 120). Below 640 x 480 the scale is a fraction: 400 / 480 gives a width of 533, and (600 - 533) /
// 2 rounds down to 33.
INSTANTIATE_TEST_SUITE_P(
    Presenter, LetterboxedOutputs,
    testing::Values(OutputCase{640, 480, {0, 0, 640, 480}},
                    OutputCase{1279, 959, {319, 239, 640, 480}},   // just short of factor 2
                    OutputCase{1280, 1024, {0, 32, 1280, 960}},
                    OutputCase{1920, 1080, {320, 60, 1280, 960}},
                    OutputCase{3840, 2160, {640, 120, 2560, 1920}},
                    OutputCase{2560, 480, {960, 0, 640, 480}},     // wide: the height decides
                    OutputCase{600, 400, {33, 0, 533, 400}},        // smaller: scaled down, same shape
                    OutputCase{320, 480, {0, 120, 320, 240}}), test::NamedByPrintTo());

TEST(ScaleRaster, RepeatsEachPixelAsASquareOfItsColour) {
    DisplaySurface surface;
    surface.row(0)[0] = 1;
    surface.row(0)[639] = 15;
    surface.row(479)[1] = 4;
    std::array<std::uint32_t, 16> colours{};
    // Entry 0 is 0x100, not 0, so written background differs from both zeroed memory and the 0xEE
    // fill.
    for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0x100 + i;
    constexpr int factor = 3;
    // In bytes: (1920 + 5) * 4 = 7700, against 7680 for the pixels alone. Code that took the pitch
    // for the raster's width would shift every row after the first.
    constexpr int pitch = (640 * factor + 5) * 4;  // rows carry padding beyond the raster
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * 480 * factor, 0xEE);
    scaleRaster(surface, colours, factor, pixels.data(), pitch);

    auto at = [&](int x, int y) {
        std::uint32_t value;
        std::memcpy(&value, pixels.data() + static_cast<std::ptrdiff_t>(y) * pitch + x * 4, 4);
        return value;
    };
    // Covers all nine copies of each lit pixel. Column 639 becomes output columns 1917 to 1919,
    // and row 479 becomes rows 1437 to 1439.
    for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
            EXPECT_EQ(at(dx, dy), 0x101u);
            EXPECT_EQ(at(639 * factor + dx, dy), 0x10Fu);
            EXPECT_EQ(at(factor + dx, 479 * factor + dy), 0x104u);
        }
    }
    EXPECT_EQ(at(factor, 0), 0x100u);
    EXPECT_EQ(at(0, 479 * factor), 0x100u);
    EXPECT_EQ(at(640 * factor, 0), 0xEEEEEEEEu);  // the padding is left alone
}

TEST(ScaleRaster, APartWritesOnlyItsOwnPixelsWhereTheWholeWouldPutThem) {
    DisplaySurface surface;
    for (int y = 0; y < 480; ++y) surface.row(y)[(y * 7) % 640] = static_cast<std::uint8_t>(1 + y % 15);
    std::array<std::uint32_t, 16> colours{};
    for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0x100 + i;
    constexpr int factor = 2;
    constexpr int pitch = 640 * factor * 4;
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(pitch) * 480 * factor, 0xEE);
    std::vector<std::uint8_t> part(whole.size(), 0xEE);
    scaleRaster(surface, colours, factor, whole.data(), pitch);
    const RasterRect rect{100, 50, 37, 20};
    scaleRaster(surface, colours, factor, part.data(), pitch, rect);
    for (int y = 0; y < 480 * factor; ++y) {
        for (int x = 0; x < 640 * factor; ++x) {
            // The rectangle is in raster pixels, so output positions are divided by the factor
            // first. Columns 100 to 136 become output columns 200 to 273, and rows 50 to 69 become
            // rows 100 to 139.
            const bool inside = x / factor >= rect.x && x / factor < rect.x + rect.width && y / factor >= rect.y &&
                                y / factor < rect.y + rect.height;
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * pitch + x * 4;
            const std::uint32_t expected = inside ? *reinterpret_cast<const std::uint32_t*>(&whole[at]) : 0xEEEEEEEEu;
            ASSERT_EQ(*reinterpret_cast<const std::uint32_t*>(&part[at]), expected) << x << ", " << y;
        }
    }
}

} // namespace
} // namespace trazolin
