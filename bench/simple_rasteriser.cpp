/*
 * Draws lines, boxes and circles into a caller's 8-bit pixels, leaving out whatever falls outside
 * the surface. Lines are first cut to the surface by clip(), which relies on outcode() and
 * roundedDivision(), and then stepped along their longer axis. Boxes clamp their horizontal sides,
 * while their vertical sides and the circles rely on the test in plot(). Only integers are used,
 * so the rounding rules alone decide which pixels are set.
 */
#include "simple_rasteriser.hpp"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace trazolin::bench {
namespace {

// One bit a side, so that codes combine: 5 is left of and above the surface.
constexpr int leftOf = 1, rightOf = 2, above = 4, below = 8;

int outcode(long long x, long long y) {
    int code = 0;
    if (x < 0) code |= leftOf;
    if (x > SimpleRasteriser::width - 1) code |= rightOf;
    if (y < 0) code |= above;
    if (y > SimpleRasteriser::height - 1) code |= below;
    return code;
}

// Halves away from zero.
long long roundedDivision(long long numerator, long long denominator) {
    if (denominator < 0) numerator = -numerator, denominator = -denominator;
    const long long twice = 2 * numerator;
    // Division truncates towards zero, so a negative value is rounded as its positive twin and
    // negated: 7 / 2 gives 16 / 4 = 4, and -7 / 2 gives -4.
    return twice >= 0 ? (twice + denominator) / (2 * denominator) : -((-twice + denominator) / (2 * denominator));
}

// Cohen-Sutherland: false when nothing is left to draw.
bool clip(int& x1, int& y1, int& x2, int& y2) {
    long long ax = x1, ay = y1, bx = x2, by = y2;
    int codeA = outcode(ax, ay);
    int codeB = outcode(bx, by);
    while (codeA | codeB) {
        // Both ends lie beyond the same side, so the whole line does.
        if (codeA & codeB) return false;
        // Makes A an end that is outside. The ends may therefore come back exchanged, which line()
        // puts right by ordering them by x.
        if (codeA == 0) {
            std::swap(ax, bx);
            std::swap(ay, by);
            std::swap(codeA, codeB);
        }
        if (codeA & (leftOf | rightOf)) {
            const long long edge = (codeA & leftOf) ? 0 : SimpleRasteriser::width - 1;
            // The divisor cannot be zero, as B is not beyond the side A is beyond. It needs the
            // old `ax`, so `ax` moves afterwards: from (-10, 0) to (10, 10), ay becomes 0 + 10 ·
            // 10 / 20 = 5.
            ay += roundedDivision((by - ay) * (edge - ax), bx - ax);
            ax = edge;
        } else {
            const long long edge = (codeA & above) ? 0 : SimpleRasteriser::height - 1;
            ax += roundedDivision((bx - ax) * (edge - ay), by - ay);
            ay = edge;
        }
        codeA = outcode(ax, ay);
    }
    x1 = static_cast<int>(ax), y1 = static_cast<int>(ay), x2 = static_cast<int>(bx), y2 = static_cast<int>(by);
    return true;
}

} // namespace

void SimpleRasteriser::line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    if (!clip(x1, y1, x2, y2)) return;
    // Going left to right matters: a quarter-pixel threshold is not symmetric, so the same line
    // walked backwards could set other pixels.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1;
    const int dy = std::abs(y2 - y1);
    const int stepY = y2 < y1 ? -1 : 1;
    // The minor coordinate steps once the line lies a quarter pixel beyond it.
    if (dy < dx) {
        // The sign decides the minor coordinate of the next pixel. With dx = 4 and dy = 1 the
        // error starts at 0, so y steps right after the first pixel and the rows are 0, 1, 1, 1,
        // 1.
        int error = 4 * dy - dx;
        for (int x = x1, y = y1; x <= x2; ++x) {
            plot(x, y, colour);
            if (error >= 0) {
                y += stepY;
                error += 4 * (dy - dx);
            } else {
                error += 4 * dy;
            }
        }
    } else {
        // Also takes diagonals and single points; with dx = dy = 0 the loop runs once and sets one
        // pixel.
        int error = 4 * dx - dy;
        for (int i = 0, x = x1, y = y1; i <= dy; ++i, y += stepY) {
            plot(x, y, colour);
            if (error >= 0) {
                ++x;
                error += 4 * (dx - dy);
            } else {
                error += 4 * dx;
            }
        }
    }
}

void SimpleRasteriser::box(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const int left = x1 < 0 ? 0 : x1;
    const int right = x2 > width - 1 ? width - 1 : x2;
    // False when the box lies wholly to one side, where the length for memset would be negative.
    if (left <= right) {
        for (const int y : {y1, y2}) {
            if (y >= 0 && y < height) std::memset(pixels_ + y * width + left, colour, right - left + 1);
        }
    }
    // The columns use the unclamped x1 and x2, so a side off the surface is not drawn at its edge.
    for (int y = y1 + 1; y < y2; ++y) {
        plot(x1, y, colour);
        plot(x2, y, colour);
    }
}

void SimpleRasteriser::circle(int cx, int cy, int radius, std::uint8_t colour) {
    // d carries the midpoint test from column to column, and y drops by one where d is not
    // negative. A negative radius draws nothing.
    for (int x = 0, y = radius, d = 1 - radius; x <= y; ++x) {
        plot(cx + x, cy + y, colour);
        plot(cx - x, cy + y, colour);
        plot(cx + x, cy - y, colour);
        plot(cx - x, cy - y, colour);
        plot(cx + y, cy + x, colour);
        plot(cx - y, cy + x, colour);
        plot(cx + y, cy - x, colour);
        plot(cx - y, cy - x, colour);
        if (d >= 0) {
            d += 2 * (x - y) + 5;
            --y;
        } else {
            d += 2 * x + 3;
        }
    }
}

} // namespace trazolin::bench
