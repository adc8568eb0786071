#pragma once
// The honest rival of the figures: what a careful programmer writes from the textbook in an
// afternoon, handed integer coordinates. Each figure is clipped once, not pixel by pixel: a box
// clips its rows and tests its two columns once, a line is cut to the surface by
// Cohen-Sutherland and then walked by the octant line with one error term, and a circle wholly
// on the surface takes the midpoint circle's eight stores a step with no test (one that crosses
// the edge tests each pixel). The rows of a box are memset. It follows the same pixel rules as
// ours (a quarter pixel, the order and rounding of clipped ends), so that both set the very
// same pixels. Its calls are defined here, so that the compiler may draw them where they are
// called, as it does ours.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace trazolin::bench {
namespace simple_clipping {

inline constexpr int simpleWidth = 640;
inline constexpr int simpleHeight = 480;

constexpr int leftOf = 1, rightOf = 2, above = 4, below = 8;

inline int outcode(long long x, long long y) {
    int code = 0;
    if (x < 0) code |= leftOf;
    if (x > simpleWidth - 1) code |= rightOf;
    if (y < 0) code |= above;
    if (y > simpleHeight - 1) code |= below;
    return code;
}

// Halves away from zero.
inline long long roundedDivision(long long numerator, long long denominator) {
    if (denominator < 0) numerator = -numerator, denominator = -denominator;
    const long long twice = 2 * numerator;
    return twice >= 0 ? (twice + denominator) / (2 * denominator) : -((-twice + denominator) / (2 * denominator));
}

// Cohen-Sutherland: false when nothing is left to draw.
inline bool clip(int& x1, int& y1, int& x2, int& y2) {
    long long ax = x1, ay = y1, bx = x2, by = y2;
    int codeA = outcode(ax, ay);
    int codeB = outcode(bx, by);
    while (codeA | codeB) {
        if (codeA & codeB) return false;
        if (codeA == 0) {
            std::swap(ax, bx);
            std::swap(ay, by);
            std::swap(codeA, codeB);
        }
        if (codeA & (leftOf | rightOf)) {
            const long long edge = (codeA & leftOf) ? 0 : simpleWidth - 1;
            ay += roundedDivision((by - ay) * (edge - ax), bx - ax);
            ax = edge;
        } else {
            const long long edge = (codeA & above) ? 0 : simpleHeight - 1;
            ax += roundedDivision((bx - ax) * (edge - ay), by - ay);
            ay = edge;
        }
        codeA = outcode(ax, ay);
    }
    x1 = static_cast<int>(ax), y1 = static_cast<int>(ay), x2 = static_cast<int>(bx), y2 = static_cast<int>(by);
    return true;
}

} // namespace simple_clipping

class SimpleRasteriser {
public:
    static constexpr int width = simple_clipping::simpleWidth;
    static constexpr int height = simple_clipping::simpleHeight;

    explicit SimpleRasteriser(std::uint8_t* pixels) : pixels_(pixels) {}

    void line(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void box(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void circle(int cx, int cy, int radius, std::uint8_t colour);

private:
    void plot(int x, int y, std::uint8_t colour) {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels_[y * width + x] = colour;
    }

    std::uint8_t* pixels_;
};

inline void SimpleRasteriser::line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    if (!simple_clipping::clip(x1, y1, x2, y2)) return;
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1;
    const int dy = std::abs(y2 - y1);
    const int rowStep = y2 < y1 ? -width : width;
    std::uint8_t* pixel = pixels_ + y1 * width + x1;
    // The minor coordinate steps once the line lies a quarter pixel beyond it.
    if (dy < dx) {
        int error = 4 * dy - dx;
        for (int i = 0; i <= dx; ++i, ++pixel) {
            *pixel = colour;
            if (error >= 0) {
                pixel += rowStep;
                error += 4 * (dy - dx);
            } else {
                error += 4 * dy;
            }
        }
    } else {
        int error = 4 * dx - dy;
        for (int i = 0; i <= dy; ++i, pixel += rowStep) {
            *pixel = colour;
            if (error >= 0) {
                ++pixel;
                error += 4 * (dx - dy);
            } else {
                error += 4 * dx;
            }
        }
    }
}

inline void SimpleRasteriser::box(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 < 0 || x1 >= width || y2 < 0 || y1 >= height) return;
    const int left = x1 < 0 ? 0 : x1;
    const int right = x2 > width - 1 ? width - 1 : x2;
    const auto length = static_cast<std::size_t>(right - left + 1);
    if (y1 >= 0) std::memset(pixels_ + y1 * width + left, colour, length);
    if (y2 < height && y2 != y1) std::memset(pixels_ + y2 * width + left, colour, length);
    // The rows between, clipped once; each side drawn only when it is on the surface.
    const int top = y1 + 1 < 0 ? 0 : y1 + 1;
    const int bottom = y2 - 1 > height - 1 ? height - 1 : y2 - 1;
    const bool leftSide = x1 >= 0;
    const bool rightSide = x2 < width && x2 != x1;
    std::uint8_t* row = pixels_ + top * width;
    for (int y = top; y <= bottom; ++y, row += width) {
        if (leftSide) row[x1] = colour;
        if (rightSide) row[x2] = colour;
    }
}

inline void SimpleRasteriser::circle(int cx, int cy, int radius, std::uint8_t colour) {
    if (cx - radius >= 0 && cx + radius < width && cy - radius >= 0 && cy + radius < height) {
        std::uint8_t* const c = pixels_ + cy * width + cx;
        for (int x = 0, y = radius, d = 1 - radius; x <= y; ++x) {
            c[y * width + x] = colour;
            c[y * width - x] = colour;
            c[-y * width + x] = colour;
            c[-y * width - x] = colour;
            c[x * width + y] = colour;
            c[x * width - y] = colour;
            c[-x * width + y] = colour;
            c[-x * width - y] = colour;
            if (d >= 0) {
                d += 2 * (x - y) + 5;
                --y;
            } else {
                d += 2 * x + 3;
            }
        }
        return;
    }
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
