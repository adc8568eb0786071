#include "runtime/figures.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "runtime/numbers.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

constexpr std::uint8_t highestColour = 15;
constexpr std::ptrdiff_t rowStride = DisplaySurface::width;
// From this many pixels per row on, a shallow segment is filled row run by row run.
constexpr int shortestFilledRun = 8;

enum Outcode : unsigned { leftOf = 1, rightOf = 2, above = 4, below = 8 };

unsigned outcode(std::int64_t x, std::int64_t y, const Viewport& viewport) {
    unsigned code = 0;
    if (x < viewport.left) code |= leftOf;
    if (x > viewport.right) code |= rightOf;
    if (y < viewport.top) code |= above;
    if (y > viewport.bottom) code |= below;
    return code;
}

// The exact quotient to the nearest integer, halves away from zero.
std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    std::int64_t quotient = numerator / denominator;
    const std::int64_t twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder >= denominator) {
        ++quotient;
    } else if (twiceRemainder <= -denominator) {
        --quotient;
    }
    return quotient;
}

// Fills a run of `count` pixels; short runs without the cost of a call, in eight-byte stores
// of which the last may overlap the one before.
inline void fillRun(std::uint8_t* start, std::uint8_t colour, std::size_t count) {
    if (count >= 64) {
        std::memset(start, colour, count);
        return;
    }
    if (count < 8) {
        while (count-- > 0) *start++ = colour;
        return;
    }
    const std::uint64_t eight = 0x0101010101010101ull * colour;
    for (std::size_t at = 0; at + 8 < count; at += 8) std::memcpy(start + at, &eight, 8);
    std::memcpy(start + count - 8, &eight, 8);
}

// A segment with few rows: row k starts at column step ceil((4k - 3)·dx / 4n), so each run is
// one fill. The start is carried with its remainder, so no division is needed past row 1.
void fillShallowRuns(std::uint8_t* start, std::ptrdiff_t rowStep, int dx, int n, std::uint8_t colour) {
    const int fourN = 4 * n;
    const int runQuotient = dx / n;
    const int runRemainder = 4 * (dx % n);
    int runStart = 0;
    int nextStart = (dx + fourN - 1) / fourN;
    int remainder = nextStart * fourN - dx;  // nextStart·4n − (4k − 3)·dx, in [0, 4n)
    for (int k = 1; k <= n; ++k) {
        fillRun(start + runStart, colour, static_cast<std::size_t>(nextStart - runStart));
        start += rowStep;
        runStart = nextStart;
        const int carry = runRemainder > remainder ? 1 : 0;
        nextStart += runQuotient + carry;
        remainder += carry * fourN - runRemainder;
    }
    fillRun(start + runStart, colour, static_cast<std::size_t>(dx + 1 - runStart));
}

// Sets the major + 1 pixels of a segment from `start`, moving `along` each pixel and `minorStep`
// more whenever the error term says so; the error term starts at 4·minor − major. The segment
// is walked as two halves at once: the second half's start comes from the closed form
// floor((4·k·minor + 3·major) / (4·major)), whose error term is 4·minor·(k + 1) + 3·major −
// 4·major·(offset + 1). Two independent chains run twice as fast as one.
void stepTwoChains(std::uint8_t* start, int major, int minor, std::ptrdiff_t along,
                   std::ptrdiff_t minorStep, std::uint8_t colour) {
    const int keep = 4 * minor;
    const int step = 4 * (minor - major);
    const int half = (major + 1) / 2;
    const int offset = (4 * half * minor + 3 * major) / (4 * major);
    std::uint8_t* first = start;
    std::uint8_t* second = start + half * along + offset * minorStep;
    int firstError = 4 * minor - major;
    int secondError = 4 * minor * (half + 1) + 3 * major - 4 * major * (offset + 1);
    const std::ptrdiff_t both = along + minorStep;
    for (int k = 0; k < half; ++k) {
        *first = colour;
        *second = colour;
        const bool firstSteps = firstError >= 0;
        const bool secondSteps = secondError >= 0;
        firstError += firstSteps ? step : keep;
        secondError += secondSteps ? step : keep;
        first += firstSteps ? both : along;
        second += secondSteps ? both : along;
    }
    if ((major + 1) % 2 != 0) *second = colour;  // an odd count leaves the last pixel
}

// Sets the pixels of a segment whose ends lie inside the viewport. The minor coordinate steps
// once the exact line lies a quarter pixel or more beyond it: the error term starts at
// 4·minor − major.
void rasterise(DisplaySurface& surface, PixelPoint a, PixelPoint b, std::uint8_t colour) {
    if (b.x < a.x) std::swap(a, b);
    const int dx = b.x - a.x;
    const int dy = b.y - a.y;
    const int n = dy < 0 ? -dy : dy;
    const std::ptrdiff_t rowStep = dy < 0 ? -rowStride : rowStride;
    std::uint8_t* pixel = surface.row(a.y) + a.x;

    if (n < dx) {
        if (n == 0) {
            fillRun(pixel, colour, static_cast<std::size_t>(dx + 1));
        } else if (dx >= shortestFilledRun * n) {
            fillShallowRuns(pixel, rowStep, dx, n, colour);
        } else {
            stepTwoChains(pixel, dx, n, 1, rowStep, colour);
        }
        return;
    }
    if (dx == 0) {
        for (int i = 0; i <= n; ++i, pixel += rowStep) *pixel = colour;
        return;
    }
    stepTwoChains(pixel, n, dx, rowStep, 1, colour);
}

bool inside(PixelPoint point, const Viewport& viewport) {
    return point.x >= viewport.left && point.x <= viewport.right && point.y >= viewport.top &&
           point.y <= viewport.bottom;
}

// A box wholly inside the viewport: its rows as two fills and its columns as two runs, the same
// pixels as its four segments without clipping any of them.
void fillBoxInside(DisplaySurface& surface, PixelPoint p, PixelPoint q, std::uint8_t colour) {
    const int left = p.x < q.x ? p.x : q.x;
    const int right = p.x < q.x ? q.x : p.x;
    const int top = p.y < q.y ? p.y : q.y;
    const int bottom = p.y < q.y ? q.y : p.y;
    const auto width = static_cast<std::size_t>(right - left + 1);
    fillRun(surface.row(top) + left, colour, width);
    fillRun(surface.row(bottom) + left, colour, width);
    std::uint8_t* leftColumn = surface.row(top) + left;
    const std::ptrdiff_t across = right - left;
    for (int y = top; y <= bottom; ++y, leftColumn += rowStride) {
        leftColumn[0] = colour;
        leftColumn[across] = colour;
    }
}

// Midpoint circle: hands each of the eight points of every step to `plot`, as offsets from
// the centre. The increments use x and y from before the step.
template <typename Plot>
void midpointCircle(int radius, Plot plot) {
    for (int x = 0, y = radius, d = 1 - radius;; ++x) {
        plot(y, -x);
        plot(-x, -y);
        plot(-y, x);
        plot(x, y);
        plot(x, -y);
        plot(-y, -x);
        plot(-x, y);
        plot(y, x);
        if (x >= y) return;
        if (d >= 0) {
            d += 2 * (x - y) + 5;
            --y;
        } else {
            d += 2 * x + 3;
        }
    }
}

} // namespace

std::int16_t pixelCoordinate(float value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(roundToInt32(value)));
}

std::uint8_t selectColour(std::int16_t colour) {
    if (colour == -1) return defaultForeground;
    const auto lowByte = static_cast<std::uint8_t>(colour & 0xFF);
    return lowByte > highestColour ? highestColour : lowByte;
}

std::optional<Segment> clipSegment(PixelPoint first, PixelPoint second, const Viewport& viewport) {
    // 64-bit, so that the products of differences of 16-bit coordinates cannot overflow.
    std::int64_t x1 = first.x, y1 = first.y, x2 = second.x, y2 = second.y;
    unsigned code1 = outcode(x1, y1, viewport);
    unsigned code2 = outcode(x2, y2, viewport);
    while (true) {
        if ((code1 | code2) == 0) {
            return Segment{{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1)},
                           {static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2)}};
        }
        if ((code1 & code2) != 0) return std::nullopt;
        if (code1 == 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(code1, code2);
        }
        // The other end is not beyond the same edge, so the divisor is never zero.
        if ((code1 & (leftOf | rightOf)) != 0) {
            const std::int64_t edge = (code1 & leftOf) != 0 ? viewport.left : viewport.right;
            y1 += roundedQuotient((y2 - y1) * (edge - x1), x2 - x1);
            x1 = edge;
        } else {
            const std::int64_t edge = (code1 & above) != 0 ? viewport.top : viewport.bottom;
            x1 += roundedQuotient((x2 - x1) * (edge - y1), y2 - y1);
            y1 = edge;
        }
        code1 = outcode(x1, y1, viewport);
    }
}

PixelPoint Figures::takePoint(std::optional<RealPoint>& slot) {
    if (slot) {
        surface_.lastPoint = {pixelCoordinate(slot->x), pixelCoordinate(slot->y)};
        slot.reset();
    }
    return surface_.lastPoint;
}

void Figures::drawSegment(PixelPoint first, PixelPoint second, std::uint8_t colour) {
    if (const auto visible = clipSegment(first, second, surface_.viewport)) {
        rasterise(surface_, visible->first, visible->second, colour);
    }
}

void Figures::drawLine(std::int16_t colour, std::uint16_t /*style*/, std::int16_t mode) {
    const PixelPoint p = takePoint(firstPoint_);
    const PixelPoint q = takePoint(secondPoint_);
    const std::uint8_t selected = selectColour(colour);
    const bool bothInside = inside(p, surface_.viewport) && inside(q, surface_.viewport);
    if (mode != boxOutline) {
        if (bothInside) {
            rasterise(surface_, p, q, selected);
        } else {
            drawSegment(p, q, selected);
        }
        return;
    }
    if (bothInside) {
        fillBoxInside(surface_, p, q, selected);
        return;
    }
    drawSegment({p.x, q.y}, {q.x, q.y}, selected);
    drawSegment({p.x, p.y}, {q.x, p.y}, selected);
    drawSegment({q.x, p.y}, {q.x, q.y}, selected);
    drawSegment({p.x, p.y}, {p.x, q.y}, selected);
}

void Figures::drawCircle(float radius, std::int16_t colour, SourceLocation where) {
    const PixelPoint centre = takePoint(firstPoint_);
    if (colour < -1) raiseRuntimeError(5, where);
    if (std::signbit(radius)) raiseRuntimeError(5, where);  // -0.0 as well
    const std::int32_t rounded = roundToInt32(radius);
    if (rounded > 32767) raiseRuntimeError(6, where);
    const std::uint8_t selected = selectColour(colour);

    // Points are tested only when the bounding square crosses the viewport's edge; a square
    // wholly outside sets nothing.
    const Viewport& viewport = surface_.viewport;
    const int r = rounded;
    if (centre.x - r >= viewport.left && centre.x + r <= viewport.right &&
        centre.y - r >= viewport.top && centre.y + r <= viewport.bottom) {
        drawCircleInside(centre, r, selected);
    } else if (centre.x + r >= viewport.left && centre.x - r <= viewport.right &&
               centre.y + r >= viewport.top && centre.y - r <= viewport.bottom) {
        drawCircleClipped(centre, r, selected);
    }
}

void Figures::drawCircleInside(PixelPoint centre, int radius, std::uint8_t colour) {
    // The midpoint circle's eight points of a step lie on four rows, cy ± x and cy ± y. The
    // first step's points lie on the axes and a last step with x = y on the diagonals: four
    // pixels each, so they are set once.
    std::uint8_t* const c = surface_.row(centre.y) + centre.x;
    if (radius == 0) {
        *c = colour;
        return;
    }
    const std::ptrdiff_t radiusRows = radius * rowStride;
    c[radius] = c[-radius] = c[radiusRows] = c[-radiusRows] = colour;
    int y = radius;
    int d = 1 - radius;
    if (d >= 0) {
        d += 5 - 2 * y;
        --y;
    } else {
        d += 3;
    }
    std::uint8_t* aboveByX = c - rowStride;
    std::uint8_t* belowByX = c + rowStride;
    std::uint8_t* aboveByY = c - y * rowStride;
    std::uint8_t* belowByY = c + y * rowStride;
    for (int x = 1;; ++x) {
        if (x == y) {
            aboveByX[x] = aboveByX[-x] = belowByX[x] = belowByX[-x] = colour;
            return;
        }
        aboveByX[y] = colour;
        aboveByY[-x] = colour;
        belowByX[-y] = colour;
        belowByY[x] = colour;
        aboveByY[x] = colour;
        aboveByX[-y] = colour;
        belowByY[-x] = colour;
        belowByX[y] = colour;
        if (x > y) return;
        if (d >= 0) {
            d += 2 * (x - y) + 5;
            --y;
            aboveByY += rowStride;
            belowByY -= rowStride;
        } else {
            d += 2 * x + 3;
        }
        aboveByX -= rowStride;
        belowByX += rowStride;
    }
}

void Figures::drawCircleClipped(PixelPoint centre, int radius, std::uint8_t colour) {
    const Viewport viewport = surface_.viewport;
    // Unsigned offsets from the viewport's corner: one comparison tests both sides of an axis.
    const auto columns = static_cast<unsigned>(viewport.right - viewport.left);
    const auto rows = static_cast<unsigned>(viewport.bottom - viewport.top);
    const int x0 = centre.x - viewport.left;
    const int y0 = centre.y - viewport.top;
    std::uint8_t* const corner = surface_.row(viewport.top) + viewport.left;
    const auto plot = [=](int across, int down) {
        const auto x = static_cast<unsigned>(x0 + across);
        const auto y = static_cast<unsigned>(y0 + down);
        if (x <= columns && y <= rows) corner[static_cast<std::ptrdiff_t>(y) * rowStride + x] = colour;
    };
    midpointCircle(radius, plot);
}

} // namespace trazolin
