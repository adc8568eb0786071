#include "runtime/figures.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "runtime/circle_stamps.hpp"
#include "runtime/midpoint_steps.hpp"
#include "runtime/numbers.hpp"
#include "runtime/row_runs.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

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

// floor((first + k·step) / denominator) for k = 0, 1, ...: each from its own numerator by a
// multiplication, so that none waits for the one before it. With numerators below 2^21 and
// denominators below 2^11, the reciprocal rounded up to 42 fraction bits gives the exact
// quotient, and the product stays below 2^64.
class ExactQuotients {
public:
    ExactQuotients(int first, int step, int denominator)
        : numerator_(static_cast<std::uint64_t>(first)),
          step_(static_cast<std::uint64_t>(step)),
          reciprocal_(((std::uint64_t{1} << fractionBits) + static_cast<std::uint64_t>(denominator) - 1) /
                      static_cast<std::uint64_t>(denominator)) {}
    int next() {
        const auto quotient = static_cast<int>((numerator_ * reciprocal_) >> fractionBits);
        numerator_ += step_;
        return quotient;
    }

private:
    static constexpr int fractionBits = 42;
    std::uint64_t numerator_;
    std::uint64_t step_;
    std::uint64_t reciprocal_;
};
static_assert(4 * (DisplaySurface::height - 1) < (1 << 11) &&
                  4 * DisplaySurface::width * DisplaySurface::height < (1 << 21),
              "the quotients of a segment on the surface stay exact");

// A shallow segment row by row: row k from 1 on starts at column ceil((4k - 3)·dx / 4n), the
// first row at 0, and the last ends at dx.
ExactQuotients rowStarts(int dx, int n) { return {dx + 4 * n - 1, 4 * dx, 4 * n}; }

// Every inner row's run is q or q + 1 pixels long, q = dx / n. With q in [W, 2W), two stores of
// W pixels, at the run's start and at its end, cover it whatever its length: no row branches.
template <std::size_t W>
void fillRowRunsOf(std::uint8_t* start, std::ptrdiff_t rowStep, int dx, int n, std::uint8_t colour) {
    const std::uint64_t eight = 0x0101010101010101ull * colour;  // its first W bytes are stored
    ExactQuotients starts = rowStarts(dx, n);
    int runStart = starts.next();
    fillRun(start, colour, static_cast<std::size_t>(runStart));
    std::uint8_t* row = start + rowStep;
    for (int k = 1; k < n; ++k, row += rowStep) {
        const int runEnd = starts.next();
        std::memcpy(row + runStart, &eight, W);
        std::memcpy(row + runEnd - static_cast<int>(W), &eight, W);
        runStart = runEnd;
    }
    fillRun(row + runStart, colour, static_cast<std::size_t>(dx + 1 - runStart));
}

// Rows long enough that a fill's own branches cost little beside its stores.
void fillLongRowRuns(std::uint8_t* start, std::ptrdiff_t rowStep, int dx, int n, std::uint8_t colour) {
    ExactQuotients starts = rowStarts(dx, n);
    int runStart = 0;
    for (int k = 1; k <= n; ++k, start += rowStep) {
        const int runEnd = starts.next();
        fillRun(start + runStart, colour, static_cast<std::size_t>(runEnd - runStart));
        runStart = runEnd;
    }
    fillRun(start + runStart, colour, static_cast<std::size_t>(dx + 1 - runStart));
}

void fillRowRuns(std::uint8_t* start, std::ptrdiff_t rowStep, int dx, int n, std::uint8_t colour) {
    const int q = dx / n;
    if (q >= 16) {
        fillLongRowRuns(start, rowStep, dx, n, colour);
    } else if (q >= 8) {
        fillRowRunsOf<8>(start, rowStep, dx, n, colour);
    } else if (q >= 4) {
        fillRowRunsOf<4>(start, rowStep, dx, n, colour);
    } else if (q >= 2) {
        fillRowRunsOf<2>(start, rowStep, dx, n, colour);
    } else {
        fillRowRunsOf<1>(start, rowStep, dx, n, colour);
    }
}

// A steep segment, one pixel a row: row i sets column floor((4i·dx + 3n) / 4n).
void setOneEachRow(std::uint8_t* start, std::ptrdiff_t rowStep, int dx, int n, std::uint8_t colour) {
    ExactQuotients columns(3 * n, 4 * dx, 4 * n);
    for (int i = 0; i <= n; ++i, start += rowStep) start[columns.next()] = colour;
}

} // namespace

// Sets the pixels of a segment whose ends lie inside the viewport. The minor coordinate steps
// once the exact line lies a quarter pixel or more beyond it: from the left end, pixel j of the
// major + 1 lies floor((4j·minor + 3·major) / (4·major)) along the minor axis.
void Figures::rasteriseInside(std::uint8_t* pixels, PixelPoint a, PixelPoint b, std::uint8_t colour) {
    if (b.x < a.x) std::swap(a, b);
    const int dx = b.x - a.x;
    const int dy = b.y - a.y;
    const int n = dy < 0 ? -dy : dy;
    const std::ptrdiff_t rowStep = dy < 0 ? -rowStride : rowStride;
    std::uint8_t* pixel = pixels + a.y * rowStride + a.x;

    if (n < dx) {
        if (n == 0) {
            fillRun(pixel, colour, static_cast<std::size_t>(dx + 1));
        } else {
            fillRowRuns(pixel, rowStep, dx, n, colour);
        }
        return;
    }
    if (dx == 0) {
        for (int i = 0; i <= n; ++i, pixel += rowStep) *pixel = colour;
        return;
    }
    setOneEachRow(pixel, rowStep, dx, n, colour);
}

void Figures::fillWideBox(std::uint8_t* topLeft, std::size_t width, int height, std::uint8_t colour) {
    std::memset(topLeft, colour, width);
    std::memset(topLeft + (height - 1) * rowStride, colour, width);
    fillBoxColumns(topLeft + rowStride, static_cast<std::ptrdiff_t>(width) - 1, height - 2, colour);
}

namespace {

// The steps of a circle inside the viewport from x = 1 on, y and d as the first step left them,
// two at a time wherever they can: where a step keeps its row, the next step's points on the
// rows cy ± y lie beside its own, so each side of both rows takes one two-byte store for both.
// Apart, so that the registers it needs are saved only for a circle that steps, not for a stamp.
[[gnu::noinline]] void stepInPairs(std::uint8_t* const c, std::ptrdiff_t y, std::ptrdiff_t d, std::uint8_t colour) {
    const auto two = static_cast<std::uint16_t>(colour * 0x0101u);
    std::uint8_t* aboveByX = c - rowStride;
    std::uint8_t* belowByX = c + rowStride;
    std::uint8_t* aboveByY = c - y * rowStride;
    std::uint8_t* belowByY = c + y * rowStride;
    const auto setByX = [&] {
        aboveByX[-y] = colour;
        aboveByX[y] = colour;
        belowByX[-y] = colour;
        belowByX[y] = colour;
    };
    const auto nextRowByX = [&] {
        aboveByX -= rowStride;
        belowByX += rowStride;
    };
    std::ptrdiff_t x = 1;
    // The step's decision, and on to the next x.
    const auto stepOn = [&] {
        if (d >= 0) {
            d += 2 * (x - y) + 5;
            --y;
            aboveByY += rowStride;
            belowByY -= rowStride;
        } else {
            d += 2 * x + 3;
        }
        ++x;
        nextRowByX();
    };
    for (;;) {
        if (x >= y) {
            if (x == y) aboveByX[x] = aboveByX[-x] = belowByX[x] = belowByX[-x] = colour;
            return;
        }
        setByX();
        // A step that moves on, or one whose next step is the last or the diagonal, goes alone.
        if (d >= 0 || x + 1 >= y) {
            aboveByY[-x] = colour;
            aboveByY[x] = colour;
            belowByY[-x] = colour;
            belowByY[x] = colour;
            stepOn();
            continue;
        }
        d += 2 * x + 3;
        std::memcpy(aboveByY + x, &two, 2);
        std::memcpy(aboveByY - x - 1, &two, 2);
        std::memcpy(belowByY + x, &two, 2);
        std::memcpy(belowByY - x - 1, &two, 2);
        ++x;
        nextRowByX();
        setByX();
        stepOn();
    }
}

} // namespace

// A circle wholly inside the viewport around the pixel `c`: a stamp when it is small, else its
// steps. The midpoint circle's eight points of a step lie on four rows, cy ± x and cy ± y. The
// first step's points lie on the axes and a step with x = y on the diagonals: four pixels
// each, so they are set once. A step with x > y would set the points of the step before it
// again, so the circle ends before it.
void Figures::drawCircleInside(std::uint8_t* const c, int radius, std::uint8_t colour) {
    if (radius < stampedRadii) {
        stampCircle(c, radius, colour);
        return;
    }
    const std::ptrdiff_t radiusRows = radius * rowStride;
    c[radius] = c[-radius] = c[radiusRows] = c[-radiusRows] = colour;
    // A circle this large keeps its row at the first step: d goes from 1 - radius to 4 - radius.
    stepInPairs(c, radius, 4 - radius, colour);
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

namespace {

PixelPoint pixelPoint(int x, int y) { return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; }

} // namespace

inline Figures::Ends Figures::takeBothPoints() {
    const PixelPoint first = firstPoint_.isSet() ? pixelPoint(firstPoint_.x(), firstPoint_.y()) : surface_.lastPoint;
    const PixelPoint second = secondPoint_.isSet() ? pixelPoint(secondPoint_.x(), secondPoint_.y()) : first;
    firstPoint_.clear();
    secondPoint_.clear();
    surface_.lastPoint = second;
    return {first, second};
}

void Figures::drawSegment(PixelPoint first, PixelPoint second, std::uint8_t colour) {
    if (const auto visible = clipSegment(first, second, surface_.viewport)) {
        rasteriseInside(surface_.row(0), visible->first, visible->second, colour);
    }
}

void Figures::drawLineInFull(std::uint8_t colour, bool box) {
    const auto [p, q] = takeBothPoints();
    if (!box) {
        drawSegment(p, q, colour);
        return;
    }
    drawSegment({p.x, q.y}, {q.x, q.y}, colour);
    drawSegment({p.x, p.y}, {q.x, p.y}, colour);
    drawSegment({q.x, p.y}, {q.x, q.y}, colour);
    drawSegment({p.x, p.y}, {p.x, q.y}, colour);
}

void Figures::drawCircleClipped(Centre centre, int radius, std::uint8_t colour) {
    const Viewport viewport = surface_.viewport;
    // Unsigned offsets from the viewport's corner: one comparison tests both sides of an axis.
    const auto columns = static_cast<unsigned>(viewport.right - viewport.left);
    const auto rows = static_cast<unsigned>(viewport.bottom - viewport.top);
    const int x0 = centre.x - viewport.left;
    const int y0 = centre.y - viewport.top;
    std::uint8_t* const corner = surface_.row(viewport.top) + viewport.left;
    const auto visibleColumn = [=](int across) { return static_cast<unsigned>(x0 + across) <= columns; };
    // A step's eight points lie on four rows, two on each, and on four columns: each row and each
    // column is tested once.
    const auto plotRow = [=](int down, int across, bool leftVisible, bool rightVisible) {
        const auto y = static_cast<unsigned>(y0 + down);
        if (y > rows) return;
        std::uint8_t* const row = corner + static_cast<std::ptrdiff_t>(y) * rowStride;
        if (leftVisible) row[x0 - across] = colour;
        if (rightVisible) row[x0 + across] = colour;
    };
    midpointSteps(radius, [&](int x, int y) {
        const bool leftByX = visibleColumn(-x), rightByX = visibleColumn(x);
        const bool leftByY = visibleColumn(-y), rightByY = visibleColumn(y);
        plotRow(-y, x, leftByX, rightByX);
        plotRow(y, x, leftByX, rightByX);
        plotRow(-x, y, leftByY, rightByY);
        plotRow(x, y, leftByY, rightByY);
    });
}

} // namespace trazolin
