// The caption a screen draws over its picture: where its box goes in outputs of every size, and
// the glyphs it draws there, never a pixel outside the box.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.hpp"
#include "platform/raster/caption.hpp"

namespace trazolin {
namespace {

struct LayoutCase {
    int width, height;
    Placement box;
    int scale;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

class CaptionLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(CaptionLayouts, PutTheBoxInTheBottomLeftCorner) {
    const CaptionLayout layout = captionLayout(GetParam().width, GetParam().height);
    EXPECT_EQ(layout.box, GetParam().box);
    EXPECT_EQ(layout.scale, GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    Caption, CaptionLayouts,
    testing::Values(LayoutCase{640, 480, {4, 465, 87, 11}, 1},
                    LayoutCase{1280, 1024, {8, 994, 174, 22}, 2},  // the font grows with the picture's factor
                    LayoutCase{1279, 959, {4, 944, 87, 11}, 1},
                    LayoutCase{423, 237, {4, 222, 87, 11}, 1},     // a settings program's preview pane
                    LayoutCase{60, 9, {4, 0, 56, 9}, 1},           // smaller than the box: clipped
                    LayoutCase{3, 3, {3, 0, 0, 3}, 1},
                    LayoutCase{0, 0, {0, 0, 0, 0}, 1}),
    test::NamedByPrintTo{});

constexpr std::uint32_t ink = 0xFFFFFF;
constexpr std::uint32_t paper = 0x000001;
constexpr std::uint32_t untouched = 0xABCDEF;

// The caption drawn into an output of width × height, every pixel outside its box left as it was:
// one string a row, '#' for ink, '.' for paper, ' ' for untouched.
std::vector<std::string> drawn(std::string_view text, int width, int height) {
    const CaptionLayout layout = captionLayout(width, height);
    std::vector<std::uint32_t> output(static_cast<std::size_t>(width * height), untouched);
    auto* pixels = reinterpret_cast<std::uint8_t*>(output.data());
    const int pitch = width * 4;
    drawCaption(text, layout, ink, paper, pixels + layout.box.y * pitch + layout.box.x * 4, pitch);
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = output[static_cast<std::size_t>(y * width + x)];
            row += pixel == ink ? '#' : pixel == paper ? '.' : ' ';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Caption, DrawsItsGlyphsInsideThePaddedBox) {
    // A 100 × 16 output: the box's top is clipped to row 1. Its first columns: 2 of padding,
    // then "1", a column apart, and "/"; nothing beyond the box is touched.
    const std::vector<std::string> rows = drawn("1/", 100, 16);
    const std::string outside(17, ' ');
    const std::string padding = "    .............";
    const std::vector<std::string> expected{
        outside,
        padding,
        padding,
        "    ....#........",
        "    ...##.......#",
        "    ....#......#.",
        "    ....#.....#..",
        "    ....#....#...",
        "    ....#...#....",
        "    ...###.......",
        padding,
        padding,
        outside, outside, outside, outside,
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        EXPECT_EQ(rows[y].substr(0, 17), expected[y]) << "row " << y;
        EXPECT_EQ(rows[y].substr(91), std::string(9, ' ')) << "row " << y << " beyond the box";
    }
}

TEST(Caption, GrowsByWholeFontPixels) {
    const std::vector<std::string> small = drawn(".", 640, 480);
    const std::vector<std::string> large = drawn(".", 1280, 960);
    // Each pixel of the small box is 2 × 2 in the large one; the full stop's dot is at (7, 472).
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 87; ++x) {
            const char pixel = small[static_cast<std::size_t>(465 + y)][static_cast<std::size_t>(4 + x)];
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    EXPECT_EQ(large[static_cast<std::size_t>(930 + 2 * y + dy)][static_cast<std::size_t>(8 + 2 * x + dx)],
                              pixel);
                }
            }
        }
    }
    EXPECT_EQ(small[472].substr(5, 4), "..##");
}

TEST(Caption, LeavesBlankWhatTheFontLacksAndCutsWhatDoesNotFit) {
    auto inkCount = [](const std::vector<std::string>& rows) {
        std::size_t count = 0;
        for (const std::string& row : rows) count += static_cast<std::size_t>(std::count(row.begin(), row.end(), '#'));
        return count;
    };
    EXPECT_EQ(inkCount(drawn("XYZ? ", 640, 480)), 0u);
    EXPECT_EQ(inkCount(drawn("88888888888888", 640, 480)), inkCount(drawn("888888888888888888", 640, 480)));
    EXPECT_GT(inkCount(drawn("88888888888888", 640, 480)), inkCount(drawn("8888888888888", 640, 480)));
    // In an output smaller than the box, only what fits is drawn, and nothing outside the output.
    const std::vector<std::string> tiny = drawn("8", 8, 5);
    EXPECT_EQ(tiny[0], "    ....");
    EXPECT_EQ(tiny[2], "    ...#");
}

} // namespace
} // namespace trazolin
