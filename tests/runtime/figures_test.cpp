// Lines, boxes and circles drawn on a fresh surface and compared as pixel sets: rounding,
// colours, the point slots, clipping, the raster's quarter-pixel rule and the circle's errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <source_location>
#include <utility>
#include <vector>

#include "runtime/figures.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

constexpr std::uint16_t solid = solidStyle;
constexpr std::int16_t plain = plainLine;
constexpr std::int16_t box = boxOutline;

// Both ends are included and may come in either order: rowRun(0, 0, 2) holds three pixels.
PixelSet rowRun(int y, int fromX, int toX) {
    PixelSet pixels;
    for (int x = std::min(fromX, toX); x <= std::max(fromX, toX); ++x) pixels.insert({x, y});
    return pixels;
}

PixelSet columnRun(int x, int fromY, int toY) {
    PixelSet pixels;
    for (int y = std::min(fromY, toY); y <= std::max(fromY, toY); ++y) pixels.insert({x, y});
    return pixels;
}

// A pixel shared by several parts counts once, which the sizes checked for boxes depend on.
PixelSet joined(std::initializer_list<PixelSet> parts) {
    PixelSet pixels;
    for (const PixelSet& part : parts) pixels.insert(part.begin(), part.end());
    return pixels;
}

// The raster of a segment inside the surface, straight from the closed forms: from the left end,
// the minor coordinate is floor((4·step·minor + 3·major) / (4·major)).
PixelSet closedFormRaster(PixelPoint a, PixelPoint b) {
    // Starting from the left keeps dx, and so both terms of the numerator, from going negative,
    // which makes integer division the floor. For (0,0) to (4,1) the row is (4j + 12) / 16: 0 at j
    // = 0 and 1 from j = 1 on, because the line has then risen a quarter of a pixel.
    if (b.x < a.x) std::swap(a, b);
    const int dx = b.x - a.x;
    const int n = std::abs(b.y - a.y);
    const int s = b.y >= a.y ? 1 : -1;
    PixelSet pixels;
    if (n < dx) {
        for (int j = 0; j <= dx; ++j) pixels.insert({a.x + j, a.y + s * ((4 * j * n + 3 * dx) / (4 * dx))});
    } else if (n == 0) {
        pixels.insert({a.x, a.y});
    } else {
        // Exact diagonals come here as well. With n = dx = 3 the column offset is (12i + 9) / 12,
        // which is i, so they move one column per row.
        for (int i = 0; i <= n; ++i) pixels.insert({a.x + (4 * i * dx + 3 * n) / (4 * n), a.y + s * i});
    }
    return pixels;
}

// The casts let int expressions fill the 16-bit fields, as braces would refuse the narrowing.
// Values are expected to fit already.
PixelPoint at(int x, int y) { return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; }

// Gives a test one surface and a Figures that draws on it, with helpers that draw and then return
// the set of nonzero pixels. The surface is declared first because figures is initialised from it.
// Drawing in colour 0 is invisible to setPixels and blank, so the helpers draw in 1 by default.
class FigureDrawing : public ::testing::Test {
protected:
    std::unique_ptr<DisplaySurface> surface = std::make_unique<DisplaySurface>();
    Figures figures{*surface};

    PixelSet setPixels() const {
        PixelSet pixels;
        for (int y = 0; y < DisplaySurface::height; ++y) {
            for (int x = 0; x < DisplaySurface::width; ++x) {
                if (surface->pixel(x, y) != 0) pixels.insert({x, y});
            }
        }
        return pixels;
    }
    // One memcmp against a zero buffer built on the first call, instead of visiting 307200 pixels
    // singly. The tests that check after thousands of segments use this rather than setPixels.
    bool blank() const {
        static const std::vector<std::uint8_t> zeros(surface->pixels().size());
        return std::memcmp(surface->pixels().data(), zeros.data(), zeros.size()) == 0;
    }
    // Assigns over the existing object instead of allocating another, so figures goes on drawing
    // on the surface the tests read. The last point returns to its initial value along with the
    // pixels.
    void fresh() { *surface = DisplaySurface{}; }

    // drawLine uses up both point slots, so they are set again for each line.
    void line(PixelPoint p, PixelPoint q, std::int16_t mode = plain, std::int16_t colour = 1) {
        figures.setFirstPoint(p.x, p.y);
        figures.setSecondPoint(q.x, q.y);
        figures.drawLine(colour, solid, mode);
    }
    PixelSet lineOnFresh(PixelPoint p, PixelPoint q, std::int16_t mode = plain) {
        fresh();
        line(p, q, mode);
        return setPixels();
    }
    PixelSet circleOnFresh(float cx, float cy, float radius) {
        fresh();
        figures.setFirstPoint(cx, cy);
        figures.drawCircle(radius, 1);
        return setPixels();
    }
};

struct LineCase {
    const char* name;
    PixelPoint p, q;
    PixelSet expected;
};

TEST_F(FigureDrawing, LinesSetTheSamePixelsWithTheirEndsExchanged) {
    // These sets are written out by hand, independently of closedFormRaster. In the second case
    // the row is (4j + 30) / 40, which is 38 / 40 = 0 at column 2 and 42 / 40 = 1 at column 3,
    // hence the split between the two runs.
    const LineCase cases[] = {
        {"one row step late", at(0, 0), at(4, 1), {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"a quarter pixel steps", at(0, 0), at(10, 1), joined({rowRun(0, 0, 2), rowRun(1, 3, 10)})},
        {"steep, down", at(0, 0), at(1, 10), joined({columnRun(0, 0, 2), columnRun(1, 3, 10)})},
        {"steep, up", at(0, 10), at(1, 0), joined({columnRun(0, 8, 10), columnRun(1, 0, 7)})},
        {"horizontal", at(5, 7), at(20, 7), rowRun(7, 5, 20)},
        {"vertical", at(9, 30), at(9, 3), columnRun(9, 3, 30)},
        {"diagonal", at(10, 10), at(13, 7), {{10, 10}, {11, 9}, {12, 8}, {13, 7}}},
        {"coincident ends", at(7, 7), at(7, 7), {{7, 7}}},
        {"whole bottom row", at(0, 479), at(639, 479), rowRun(479, 0, 639)},
        {"whole right column", at(639, 0), at(639, 479), columnRun(639, 0, 479)},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(lineOnFresh(c.p, c.q), c.expected) << c.name;
        // Exchanging the ends must not move the column where a step falls, which a rounding tied
        // to the drawing direction would do.
        EXPECT_EQ(lineOnFresh(c.q, c.p), c.expected) << c.name << ", exchanged";
    }
}

// Every width and height a segment can span, from the top-left corner and up from the
// bottom-left one: each pixel of its closed form is set and taken off again, and whatever
// else it set is left over on the surface.
TEST_F(FigureDrawing, EverySpanOfTheSurfaceSetsItsClosedFormRaster) {
    std::uint8_t* const pixels = surface->row(0);
    // Clears the pixel while testing it, so a complete raster leaves the surface blank for the
    // next span. The index relies on rows lying one after another, DisplaySurface::width apart.
    const auto takeOff = [&](int x, int y) {
        std::uint8_t& pixel = pixels[y * DisplaySurface::width + x];
        const bool wasSet = pixel != 0;
        pixel = 0;
        return wasSet;
    };
    for (int dx = 0; dx < DisplaySurface::width; ++dx) {
        for (int n = 0; n < DisplaySurface::height; ++n) {
            // Parity picks the direction and dx % 3 the order of the ends, so both directions and
            // both orders are covered while each width and height is still drawn once. Going down
            // starts at row 0 and going up at row 479, so with n at most 479 the far end stays on
            // the surface.
            const bool down = (dx + n) % 2 == 0;
            const PixelPoint start = at(0, down ? 0 : 479);
            const int rowSign = down ? 1 : -1;
            const PixelPoint end = at(dx, start.y + rowSign * n);
            // Called directly, without the point slots or clipping, which is possible because both
            // ends lie on the surface for every span.
            Figures::rasteriseInside(pixels, (dx % 3 == 0) ? end : start, (dx % 3 == 0) ? start : end, 1);
            bool complete = true;
            if (n < dx) {
                for (int j = 0; j <= dx; ++j) complete &= takeOff(j, start.y + rowSign * ((4 * j * n + 3 * dx) / (4 * dx)));
            } else if (n == 0) {
                complete = takeOff(0, start.y);
            } else {
                for (int i = 0; i <= n; ++i) complete &= takeOff((4 * i * dx + 3 * n) / (4 * n), start.y + rowSign * i);
            }
            ASSERT_TRUE(complete) << "a pixel missing from the span " << dx << " by " << n;
        }
        // Checked once for each width rather than after each of its 480 spans, so a failure here
        // names only the width.
        ASSERT_TRUE(blank()) << "pixels off the line among the spans " << dx << " wide";
    }
}

// The order of the ends in visible matters to the comparison: the line across the screen from left
// to right is expected back with its right end first.
struct ClipCase {
    const char* name;
    PixelPoint p, q;
    std::optional<Segment> visible;
};

TEST_F(FigureDrawing, ClippedLinesAreRasterisedBetweenTheirClippedEnds) {
    // Worked examples: from (100,480) to (300,0), row 479 is met at 100 + 200/480, which rounds to
    // column 100. From (-1,10) to (1,9), column 0 is met at an offset of -0.5, which rounds to -1
    // and gives row 9. The last two cases are one segment with its ends exchanged: moving (-6,1)
    // first gives (0,0), while moving (8,-1) first gives (1,0), so the visible parts differ.
    const ClipCase cases[] = {
        {"steep, below the bottom", at(100, 480), at(300, 0), Segment{at(100, 479), at(300, 0)}},
        {"shallow, moved to the far end", at(0, 480), at(630, 479), Segment{at(630, 479), at(630, 479)}},
        {"both ends left", at(-5, 0), at(-1, 479), std::nullopt},
        {"past the top-left corner", at(-10, 5), at(5, -10), std::nullopt},
        {"across the screen", at(-10, 240), at(700, 240), Segment{at(639, 240), at(0, 240)}},
        {"the whole 16-bit range", at(-32768, -32768), at(32767, 32767), Segment{at(479, 479), at(0, 0)}},
        {"a half rounds away from zero, down", at(-1, 0), at(1, 1), Segment{at(0, 1), at(1, 1)}},
        {"a half rounds away from zero, up", at(-1, 10), at(1, 9), Segment{at(0, 9), at(1, 9)}},
        {"a corner end goes to the left edge first", at(-1, -1), at(2, 5), Segment{at(0, 1), at(2, 5)}},
        {"both ends out, the left one moved first", at(-6, 1), at(8, -1), Segment{at(0, 0), at(0, 0)}},
        {"both ends out, the top one moved first", at(8, -1), at(-6, 1), Segment{at(0, 0), at(1, 0)}},
    };
    for (const ClipCase& c : cases) {
        EXPECT_EQ(clipSegment(c.p, c.q, surface->viewport), c.visible) << c.name;
        // The raster expected is that of the rounded, clipped ends, not the visible pixels of the
        // unclipped line. The two can differ, because rounding an end changes the slope slightly.
        const PixelSet expected = c.visible ? closedFormRaster(c.visible->first, c.visible->second) : PixelSet{};
        EXPECT_EQ(lineOnFresh(c.p, c.q), expected) << c.name;
    }
    // Repeats the second case against a literal pixel, so that it does not depend on
    // closedFormRaster.
    EXPECT_EQ(lineOnFresh(at(0, 480), at(630, 479)), (PixelSet{{630, 479}}));
}

TEST_F(FigureDrawing, BoxesSetTheirBorderWhicheverCornerComesFirst) {
    // Each side has 21 pixels and the four corners belong to two sides, so the border has 4 * 21 -
    // 4 = 80.
    const PixelSet square = joined({rowRun(230, 310, 330), rowRun(250, 310, 330),
                                    columnRun(310, 230, 250), columnRun(330, 230, 250)});
    ASSERT_EQ(square.size(), 80u);
    EXPECT_EQ(lineOnFresh(at(310, 230), at(330, 250), box), square);
    EXPECT_EQ(lineOnFresh(at(330, 250), at(310, 230), box), square);
    EXPECT_EQ(lineOnFresh(at(330, 230), at(310, 250), box), square);

    // The side at column -5 vanishes and is not redrawn along column 0. Two rows of 21 pixels and
    // the 19 between them on the right make 61.
    const PixelSet leftSideOff = joined({rowRun(10, 0, 20), rowRun(30, 0, 20), columnRun(20, 11, 29)});
    ASSERT_EQ(leftSideOff.size(), 61u);
    EXPECT_EQ(lineOnFresh(at(-5, 10), at(20, 30), box), leftSideOff);

    // A box without height or width shrinks to a row or a single point. The last box has its right
    // side at column -1, so none of it reaches the surface.
    EXPECT_EQ(lineOnFresh(at(40, 50), at(40, 50), box), (PixelSet{{40, 50}}));
    EXPECT_EQ(lineOnFresh(at(10, 10), at(20, 10), box), rowRun(10, 10, 20));
    EXPECT_EQ(lineOnFresh(at(-30, -30), at(-1, 700), box), PixelSet{});
}

TEST(PixelCoordinate, RoundsToNearestEvenAndKeepsTheLow16Bits) {
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Past 16 bits the value wraps:
    // 65541 is 65536 + 5 and gives 5, and 100000 - 131072 is -31072.
    const std::pair<float, int> cases[] = {
        {2.5f, 2},       {3.5f, 4},         {-2.5f, -2},        {-0.5f, 0},       {0.49999997f, 0},
        {320.4f, 320},   {32767.0f, 32767}, {32768.0f, -32768}, {65541.0f, 5},    {-32769.0f, 32767},
        {100000.0f, -31072},
    };
    for (const auto& [value, pixel] : cases) EXPECT_EQ(pixelCoordinate(value), pixel) << value;
}

// Beyond the 32-bit range, NaN and infinities included, a coordinate saturates as roundToInt32
// does before its low 16 bits are taken.
TEST(PixelCoordinate, SaturatesAsRoundToInt32Does) {
    // 0x1.fffffep30 is the largest float below 2^31, so both sides of the 32-bit limit are tried.
    // 65535.5 is in range: it rounds to the even 65536, whose low 16 bits are 0.
    const float cases[] = {0x1p31f,  -0x1p31f, 0x1.fffffep30f, -0x1.fffffep30f, 3e9f, -3e9f, 1e38f,
                           -1e38f,   INFINITY, -INFINITY,      NAN,             -NAN, 65535.5f};
    for (const float value : cases) {
        // The expected value comes from roundToInt32 itself, so the test ties the two functions
        // together rather than fixing the saturated number.
        const auto saturated = static_cast<std::int16_t>(static_cast<std::uint16_t>(roundToInt32(exact(value))));
        EXPECT_EQ(pixelCoordinate(value), saturated) << value;
    }
}

// A point's two coordinates are rounded together as it is set; each as pixelCoordinate rounds it.
TEST(PixelCoordinate, APointsCoordinatesRoundTogetherAsEachAlone) {
    const float values[] = {2.5f,  3.5f,     -2.5f,   -0.5f,   0.49999997f,   65541.0f, -32769.0f,   100000.0f,
                            0x1p31f, -0x1p31f, 0x1.fffffep30f, -0x1.fffffep30f, 3e9f, -1e38f, INFINITY,
                            -INFINITY, NAN, 65535.5f, 0x1p-149f, -0.0f};
    for (const float x : values) {
        for (const float y : values) {
            // The word holds x in its low 32 bits and y in its high 32, each sign-extended from 16
            // bits. All 400 pairs are tried, so a negative, infinite or NaN coordinate in one half
            // must leave the other half unchanged.
            const std::uint64_t word = pixelPointWord(x, y);
            EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(word)), pixelCoordinate(x)) << x << " " << y;
            EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32)), pixelCoordinate(y))
                << x << " " << y;
        }
    }
}

TEST_F(FigureDrawing, ColourArgumentsSelectByTheirLowByte) {
    // The low byte is used as it is up to 15, and anything above becomes 15: 271 is 256 + 15 and
    // gives 15, -1 has low byte 255 and gives 15, and 256 and -32768 have low byte 0.
    const std::pair<std::int16_t, int> cases[] = {
        {-1, 15}, {-2, 15}, {16, 15}, {255, 15}, {256, 0}, {-32768, 0}, {0, 0}, {7, 7}, {271, 15},
    };
    for (const auto& [colour, selected] : cases) {
        EXPECT_EQ(selectColour(colour), selected) << colour;
        // Colour 9 goes down first because no case selects it. Otherwise drawing in colour 0 on a
        // blank surface would pass without setting anything.
        line(at(3, 4), at(3, 4), plain, 9);
        line(at(3, 4), at(3, 4), plain, colour);
        EXPECT_EQ(surface->pixel(3, 4), selected) << "line in " << colour;
        // drawCircle raises an error for colours below -1, so those are tried with lines only.
        if (colour < -1) continue;
        line(at(3, 4), at(3, 4), plain, 9);
        figures.setFirstPoint(3, 4);
        figures.drawCircle(0, colour);
        EXPECT_EQ(surface->pixel(3, 4), selected) << "circle in " << colour;
    }
}

TEST_F(FigureDrawing, TakenPointsBecomeTheLastPointAndEmptySlotsStandForIt) {
    // With neither slot set, both ends stand for the last point, which on a new surface is the
    // centre, (320,240).
    figures.drawLine(1, solid, plain);
    EXPECT_EQ(setPixels(), (PixelSet{{320, 240}}));

    fresh();
    figures.setFirstPoint(10.4f, 10.6f);
    figures.setSecondPoint(20.5f, 21.5f);
    figures.drawLine(1, solid, plain);
    // Ties round to even here too: 20.5 becomes 20 and 21.5 becomes 22.
    EXPECT_EQ(surface->lastPoint, at(20, 22));
    // Only the second slot is filled, so the line starts from the last point, (20,22), and joins
    // the one before it.
    figures.setSecondPoint(30, 10);
    figures.drawLine(1, solid, plain);
    EXPECT_EQ(surface->lastPoint, at(30, 10));
    EXPECT_EQ(setPixels(), joined({closedFormRaster(at(10, 11), at(20, 22)), closedFormRaster(at(20, 22), at(30, 10))}));

    line(at(100, 100), at(120, 130), box);
    // After a box the last point is its second corner, just as a line leaves its second end.
    EXPECT_EQ(surface->lastPoint, at(120, 130));

    // A circle takes only the first slot: the second stays pending for the next line.
    fresh();
    figures.setSecondPoint(50, 50);
    figures.setFirstPoint(40, 41);
    figures.drawCircle(0, 1);
    EXPECT_EQ(surface->lastPoint, at(40, 41));
    // The first slot is empty again, so this line runs from the circle's centre, now the last
    // point, to the pending (50,50).
    figures.drawLine(1, solid, plain);
    EXPECT_EQ(surface->lastPoint, at(50, 50));
    EXPECT_EQ(setPixels(), closedFormRaster(at(40, 41), at(50, 50)));
}

TEST_F(FigureDrawing, SmallCirclesAndTheirRoundedRadii) {
    EXPECT_EQ(circleOnFresh(320, 240, 0), (PixelSet{{320, 240}}));
    // The radius is rounded before drawing: 0.4 becomes 0, leaving just the centre, and 2.5 below
    // becomes 2 by the tie to even.
    EXPECT_EQ(circleOnFresh(320, 240, 0.4f), (PixelSet{{320, 240}}));
    EXPECT_EQ(circleOnFresh(320, 240, 1), (PixelSet{{321, 240}, {319, 240}, {320, 239}, {320, 241}}));
    const PixelSet radiusTwo = circleOnFresh(320, 240, 2);
    EXPECT_EQ(radiusTwo.size(), 12u);
    EXPECT_EQ(circleOnFresh(320, 240, 2.5f), radiusTwo);
}

TEST_F(FigureDrawing, CircleOfRadiusTenIsSymmetricWithAFlatTop) {
    const PixelSet circle = circleOnFresh(320, 240, 10);
    EXPECT_EQ(circle.size(), 56u);
    PixelSet topRow;
    for (const auto& [x, y] : circle) {
        if (y == 230) topRow.insert({x, y});
        // Mirroring about the centre turns x into 640 - x and y into 480 - y. The third check
        // exchanges the two offsets from the centre, which is the reflection in the diagonal.
        EXPECT_TRUE(circle.contains({640 - x, y}) && circle.contains({x, 480 - y}) &&
                    circle.contains({320 + (y - 240), 240 + (x - 320)}))
            << x << "," << y;
    }
    // For radius 10 the decision value runs -9, -6, -1, 6, so the row first changes after offset 3
    // and the top spans columns 317 to 323.
    EXPECT_EQ(topRow, rowRun(230, 317, 323));
    EXPECT_FALSE(circle.contains({320, 240}));
}

// The textbook midpoint circle: its eight points at every step while x <= y.
PixelSet midpointCircle(int cx, int cy, int radius) {
    PixelSet pixels;
    // The value d decides whether y shrinks before the next column, and it must be updated before
    // y changes because its formula uses the old y. Radius 2 starts with d = -1 and gives four
    // distinct points at x = 0, then d = 2 and eight more at x = 1, twelve in all. The set absorbs
    // points that coincide on the axes and diagonals.
    for (int x = 0, y = radius, d = 1 - radius; x <= y; ++x) {
        for (const auto& [dx, dy] : {std::pair{x, y}, std::pair{y, x}}) {
            pixels.insert({{cx + dx, cy + dy}, {cx - dx, cy + dy}, {cx + dx, cy - dy}, {cx - dx, cy - dy}});
        }
        if (d >= 0) {
            d += 2 * (x - y) + 5;
            --y;
        } else {
            d += 2 * x + 3;
        }
    }
    return pixels;
}

// Small circles are stamps and large ones take their steps two at a time where they can:
// every radius that fits the surface, on both sides of that change.
TEST_F(FigureDrawing, EveryRadiusThatFitsSetsTheMidpointCircle) {
    // Radius 239 reaches rows 1 and 479 around row 240. A radius of 240 would touch row 480, just
    // off the surface, so the loop stops before it.
    for (int radius = 0; radius < DisplaySurface::height / 2; ++radius) {
        ASSERT_EQ(circleOnFresh(320, 240, static_cast<float>(radius)), midpointCircle(320, 240, radius))
            << "radius " << radius;
    }
}

// A circle that crosses the surface's edge sets exactly the on-surface points of the same
// circle drawn wholly inside.
TEST_F(FigureDrawing, CirclesCrossingTheEdgeKeepTheirPointsOnTheSurface) {
    const std::pair<int, int> centres[] = {{5, 5},     {0, 0},     {639, 479}, {3, 240},  {320, 476}, {-30, 100},
                                           {660, 300}, {320, -5},  {700, -20}, {10, 10},  {629, 469}, {9, 240},
                                           {630, 240}, {320, 9},   {320, 470}};
    for (const int radius : {3, 10, 57, 200}) {
        // Even radius 200 fits around (320,240), so this set is the complete circle, ready to be
        // shifted to each centre and cut at the edges.
        const PixelSet inside = circleOnFresh(320, 240, static_cast<float>(radius));
        for (const auto& [cx, cy] : centres) {
            PixelSet expected;
            for (const auto& [x, y] : inside) {
                const int px = x - 320 + cx;
                const int py = y - 240 + cy;
                if (px >= 0 && px < 640 && py >= 0 && py < 480) expected.insert({px, py});
            }
            EXPECT_EQ(circleOnFresh(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(radius)),
                      expected)
                << "radius " << radius << " around " << cx << "," << cy;
        }
    }
    EXPECT_EQ(circleOnFresh(5, 5, 10).size(), 25u);
    // The corners lie 400 from the centre, so a circle of radius 1000 passes entirely outside the
    // surface.
    EXPECT_EQ(circleOnFresh(320, 240, 1000), PixelSet{});
    // Sums of centre and radius must not wrap at 16 bits: -32768 - 32767 is -65535, which would
    // wrap to column 1, back on the surface.
    EXPECT_EQ(circleOnFresh(-32768, 32767, 32767), PixelSet{});
}

// A radius that is not a number, its sign bit clear, raises nothing and rounds to the lowest
// integer: the eight points of the only step lie that far off the surface.
TEST_F(FigureDrawing, CircleOfNotANumberSetsNothing) {
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [cx, cy] : {std::pair{320, 240}, {0, 0}, {-32768, 32767}}) {
        EXPECT_EQ(circleOnFresh(static_cast<float>(cx), static_cast<float>(cy), notANumber), PixelSet{});
        // The centre is still taken as the last point although nothing is drawn.
        EXPECT_EQ(surface->lastPoint, at(cx, cy));
    }
}

TEST_F(FigureDrawing, RefusedCirclesRaiseTheirErrorBeforeDrawing) {
    struct Refusal {
        float radius;
        std::int16_t colour;
        std::uint16_t code;
    };
    // -0.0 is refused although it does not compare below zero, so the sign bit counts. 40000 with
    // colour -2 breaks both rules and gives 5, so that error takes precedence over 6. 32767.5
    // rounds to 32768, one more than 16 signed bits hold.
    const Refusal cases[] = {
        {-1.0f, 1, 5}, {-0.0f, 1, 5}, {5.0f, -2, 5}, {40000.0f, -2, 5}, {32767.5f, 1, 6}, {1e30f, 15, 6},
    };
    const std::source_location where = std::source_location::current();
    for (const Refusal& c : cases) {
        figures.setFirstPoint(100, 200);
        try {
            // The location is passed explicitly so that the one carried by the error can be
            // compared with a known value.
            figures.drawCircle(c.radius, c.colour, where);
            ADD_FAILURE() << "radius " << c.radius << " colour " << c.colour << " was drawn";
        } catch (const RuntimeErrorRaised& error) {
            EXPECT_EQ(error.code, c.code) << "radius " << c.radius << " colour " << c.colour;
            EXPECT_EQ(error.location, codeLocation(where));
        }
        EXPECT_TRUE(blank());
        // The first point is taken before the error is raised, so a refused circle still moves the
        // last point.
        EXPECT_EQ(surface->lastPoint, at(100, 200));
    }
    // Just under the limit: 32767.4 rounds to 32767 and is accepted.
    EXPECT_NO_THROW(circleOnFresh(320, 240, 32767.4f));
}

// The ends of a segment clipped exactly (no rounding) to the viewport grown or shrunk by
// `margin`, as parameters along it; nothing when it misses that rectangle.
std::optional<std::pair<double, double>> exactClip(PixelPoint p, PixelPoint q, double margin) {
    double low = 0;
    double high = 1;
    const double d[2] = {static_cast<double>(q.x - p.x), static_cast<double>(q.y - p.y)};
    const double start[2] = {static_cast<double>(p.x), static_cast<double>(p.y)};
    const double lowEdge[2] = {-margin, -margin};
    const double highEdge[2] = {639 + margin, 479 + margin};
    for (int axis = 0; axis < 2; ++axis) {
        // Without movement along this axis the division would be by zero: the segment is either
        // outside for its whole length or not limited here.
        if (d[axis] == 0) {
            if (start[axis] < lowEdge[axis] || start[axis] > highEdge[axis]) return std::nullopt;
            continue;
        }
        double t0 = (lowEdge[axis] - start[axis]) / d[axis];
        double t1 = (highEdge[axis] - start[axis]) / d[axis];
        // A segment running towards lower coordinates meets the high edge first, so the two are
        // exchanged to keep t0 the entry.
        if (t0 > t1) std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
    }
    // Entering one axis's range only after leaving the other's means that the segment passes the
    // rectangle by.
    if (low > high) return std::nullopt;
    return std::pair{low, high};
}

bool insideViewport(PixelPoint point) { return point.x >= 0 && point.x <= 639 && point.y >= 0 && point.y <= 479; }
bool onViewportBorder(PixelPoint point) {
    return insideViewport(point) && (point.x == 0 || point.x == 639 || point.y == 0 || point.y == 479);
}

// How far a point lies from the line through p and q, squared.
double squaredDistanceFromLine(PixelPoint point, PixelPoint p, PixelPoint q) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    // The cross product is the distance times the segment's length, and the variable length holds
    // that length squared, so dividing the squares needs no root. When p and q coincide there is
    // no line, and the distance to that point is used.
    const double cross = (point.x - p.x) * dy - (point.y - p.y) * dx;
    const double length = dx * dx + dy * dy;
    return length == 0 ? (point.x - p.x) * (point.x - p.x) + (point.y - p.y) * (point.y - p.y)
                       : cross * cross / length;
}

TEST_F(FigureDrawing, RandomSegmentsSetExactlyTheRasterOfTheirVisiblePart) {
    // A constant seed repeats the same engine numbers on each run, though uniform_int_distribution
    // may turn them into different segments with another standard library.
    std::mt19937 random(20240611);
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Adding up to 8191 to a coordinate can leave the 16-bit range: 32767 + 8191 is 40958 and is
    // held at 32767 instead of wrapping to the other side.
    const auto clamp16 = [](int value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); };
    int visibleCount = 0;
    int clippedCount = 0;
    for (int i = 0; i < 4000; ++i) {
        PixelPoint p;
        PixelPoint q;
        switch (i % 4) {
        case 0:  // both inside
            p = at(uniform(0, 639), uniform(0, 479));
            q = at(uniform(0, 639), uniform(0, 479));
            break;
        case 1:  // one end inside, the other anywhere within reach
            p = at(uniform(0, 639), uniform(0, 479));
            q = {clamp16(p.x + uniform(-8191, 8191)), clamp16(p.y + uniform(-8191, 8191))};
            break;
        case 2:  // both around the screen, on every side
            p = at(uniform(-700, 1340), uniform(-500, 980));
            q = at(uniform(-700, 1340), uniform(-500, 980));
            break;
        default:  // anywhere in the 16-bit range
            p = at(uniform(-32768, 32767), uniform(-32768, 32767));
            q = {clamp16(p.x + uniform(-8191, 8191)), clamp16(p.y + uniform(-8191, 8191))};
            break;
        }
        // The ends are given in the same order as to line() below, since with both ends outside
        // the order can change the result.
        const std::optional<Segment> visible = clipSegment(p, q, surface->viewport);
        line(p, q);

        PixelSet expected;
        if (visible) {
            ++visibleCount;
            const PixelPoint ends[2] = {visible->first, visible->second};
            for (const PixelPoint end : ends) {
                ASSERT_TRUE(insideViewport(end));
                ASSERT_TRUE(end == p || end == q || onViewportBorder(end));
                // Each move rounds by at most half a pixel, so the ends stay near the line.
                EXPECT_LE(squaredDistanceFromLine(end, p, q), 2.0 * 2.0) << p.x << "," << p.y << " " << q.x << "," << q.y;
            }
            // The clipped ends may come back exchanged, so each original end is looked for in both
            // places. The segment counts as clipped when either is gone.
            if (!(ends[0] == p || ends[1] == p) || !(ends[0] == q || ends[1] == q)) ++clippedCount;
            expected = closedFormRaster(visible->first, visible->second);
        }
        // Ends inside are never moved.
        for (const PixelPoint end : {p, q}) {
            if (insideViewport(end)) {
                ASSERT_TRUE(visible && (visible->first == end || visible->second == end));
            }
        }
        // A segment reaching well into the viewport is visible, one missing it by far is not.
        if (exactClip(p, q, -2.0)) {
            EXPECT_TRUE(visible) << p.x << "," << p.y << " " << q.x << "," << q.y;
        }
        if (!exactClip(p, q, 2.0)) {
            EXPECT_FALSE(visible) << p.x << "," << p.y << " " << q.x << "," << q.y;
        }

        for (const auto& [x, y] : expected) {
            ASSERT_EQ(surface->pixel(x, y), 1) << x << "," << y << " of " << p.x << "," << p.y << " " << q.x << "," << q.y;
            // Removing the expected pixels leaves only strays for blank() to find, and returns the
            // surface to empty for the next segment without a call to fresh().
            surface->row(y)[x] = 0;
        }
        ASSERT_TRUE(blank()) << "stray pixels from " << p.x << "," << p.y << " " << q.x << "," << q.y;

        // With at most one end outside, the raster does not depend on the order of the ends.
        if (insideViewport(p) || insideViewport(q)) {
            line(q, p);
            for (const auto& [x, y] : expected) {
                ASSERT_EQ(surface->pixel(x, y), 1);
                surface->row(y)[x] = 0;
            }
            ASSERT_TRUE(blank()) << "exchanged ends of " << p.x << "," << p.y << " " << q.x << "," << q.y;
        }
    }
    // Guards against a run that tests little. Cases 0 and 1 make up 2000 of the 4000 segments and
    // have an end inside, which is asserted to be visible, so exceeding 2000 takes visible
    // segments from the other two cases as well.
    EXPECT_GT(visibleCount, 2000);
    EXPECT_GT(clippedCount, 500);
}

} // namespace
} // namespace trazolin
