/*
 * Checks that CanvasPicture turns the display's colour numbers into four-byte pixels and reports
 * which rows changed since the last update. Each test changes the surface, calls update and then
 * compares the returned band or the bytes. A new picture reports all 480 rows first, so tests of
 * later changes call update once beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/web/canvas_picture.hpp"

namespace trazolin {
namespace {

class CanvasPictureUpdates : public testing::Test {
protected:
    // The canvas's bytes of one pixel.
    std::array<std::uint8_t, 4> shown(int x, int y) const {
        // Pixels lie row after row, four bytes each: pixel (639, 5) starts at byte 4 * (5 * 640 +
        // 639) = 15356.
        std::array<std::uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), picture->rgba() + 4 * (y * DisplaySurface::width + x), 4);
        return bytes;
    }
    // The last byte is the opacity, full for each colour.
    static std::array<std::uint8_t, 4> colour(int number) {
        const Rgb rgb = palette[static_cast<std::size_t>(number)];
        return {rgb.red, rgb.green, rgb.blue, 255};
    }

    std::unique_ptr<DisplaySurface> surface = std::make_unique<DisplaySurface>();
    std::unique_ptr<CanvasPicture> picture = std::make_unique<CanvasPicture>();
};

TEST_F(CanvasPictureUpdates, GiveEveryRowTheFirstTimeSinceTheCanvasMayShowAnotherRun) {
    EXPECT_EQ(picture->update(*surface), (CanvasPicture::Band{0, 480}));
    EXPECT_EQ(shown(0, 0), colour(0));
    EXPECT_EQ(shown(639, 479), colour(0));
}

TEST_F(CanvasPictureUpdates, GiveNothingWhenNothingChanged) {
    picture->update(*surface);
    EXPECT_EQ(picture->update(*surface), (CanvasPicture::Band{}));
}

TEST_F(CanvasPictureUpdates, GiveTheBandFromTheFirstChangedRowToTheLast) {
    picture->update(*surface);
    // The last column of one row and the first of another, so a comparison that missed either end
    // of a row would be caught.
    surface->row(5)[639] = 12;
    surface->row(100)[0] = 15;
    // A band is a first row and a count: rows 5 to 100 are 100 - 5 + 1 = 96, the unchanged rows
    // between them included.
    EXPECT_EQ(picture->update(*surface), (CanvasPicture::Band{5, 96}));
    EXPECT_EQ(shown(639, 5), colour(12));
    EXPECT_EQ(shown(0, 100), colour(15));
    // A change back is a change too; every other pixel of every colour keeps its bytes.
    surface->row(479)[320] = 9;
    surface->row(5)[639] = 0;
    // Measured against the previous update, not the first: rows 5 to 479 make 475, and row 100
    // keeps its colour.
    EXPECT_EQ(picture->update(*surface), (CanvasPicture::Band{5, 475}));
    EXPECT_EQ(shown(639, 5), colour(0));
    EXPECT_EQ(shown(320, 479), colour(9));
    EXPECT_EQ(shown(0, 100), colour(15));
}

TEST_F(CanvasPictureUpdates, ShowEveryColourOfThePalette) {
    // One pixel for each colour along the diagonal, so a mix-up of row and column between two
    // colours would not go unseen elsewhere.
    for (int number = 0; number < 16; ++number) surface->row(number)[number] = static_cast<std::uint8_t>(number);
    picture->update(*surface);
    for (int number = 0; number < 16; ++number) EXPECT_EQ(shown(number, number), colour(number)) << number;
}

} // namespace
} // namespace trazolin
