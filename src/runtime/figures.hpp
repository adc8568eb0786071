#pragma once
// Lines, box outlines and circle outlines on the surface: exact coordinate rounding, clipping at
// the viewport and rasterisation, with no allocation and no per-pixel bounds test.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "runtime/library_fallbacks.hpp"
#include "runtime/numbers.hpp"
#include "runtime/row_runs.hpp"
#include "runtime/screen.hpp"
#include "runtime/termination.hpp"

namespace trazolin {

// What drawLine draws: the segment between the two points, or the outline of the box they span.
inline constexpr std::int16_t plainLine = 0;
inline constexpr std::int16_t boxOutline = 1;
// The line style of all 16 pattern bits set: solid, the only one this program asks for.
inline constexpr std::uint16_t solidStyle = 0xFFFF;

// A real coordinate as a pixel coordinate: roundToInt32, low 16 bits read as signed.
inline std::int16_t pixelCoordinate(float value) {
#if defined(__SSE2__)
    // Every point drawn comes through here. The conversion itself gives 0x80000000 for NaN and
    // below the range, as roundToInt32 does; only above the range does it need telling.
    const std::int32_t rounded = value >= 0x1p31f ? 2147483647 : _mm_cvtss_si32(_mm_set_ss(value));
#else
    const std::int32_t rounded = roundToInt32(value);
#endif
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(rounded));
}

// A point's pixel coordinates, widened into one word: x in its low half, y in its high one.
inline std::uint64_t pixelPointWord(float x, float y) {
#if defined(__SSE2__)
    // Both at once, as pixelCoordinate rounds each: the conversion gives 0x80000000 for NaN and
    // beyond the range either way, and one less above the range makes it 0x7FFFFFFF.
    const __m128 reals = _mm_unpacklo_ps(_mm_set_ss(x), _mm_set_ss(y));
    const __m128i above = _mm_castps_si128(_mm_cmpge_ps(reals, _mm_set1_ps(0x1p31f)));
    const __m128i rounded = _mm_add_epi32(_mm_cvtps_epi32(reals), above);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srai_epi32(_mm_slli_epi32(rounded, 16), 16)));
#else
    return std::uint64_t{static_cast<std::uint32_t>(std::int32_t{pixelCoordinate(y)})} << 32 |
           static_cast<std::uint32_t>(std::int32_t{pixelCoordinate(x)});
#endif
}

class Figures {
public:
    explicit Figures(DisplaySurface& surface) : surface_(surface) {}

    // A point is rounded to pixels as it is set: that is all a drawing call does with it.
    void setFirstPoint(float x, float y) { firstPoint_.set(pixelPointWord(x, y)); }
    void setSecondPoint(float x, float y) { secondPoint_.set(pixelPointWord(x, y)); }

    // Mode 1 draws the outline of the box the two points span, any other mode the segment
    // between them. Every style is drawn solid: the program only ever asks for 0xFFFF.
    void drawLine(std::int16_t colour, std::uint16_t style, std::int16_t mode);
    // A circle outline around the first point; a negative radius or a colour below -1 raises
    // error 5, a radius that rounds above 32767 error 6, before anything is drawn.
    void drawCircle(float radius, std::int16_t colour,
                    SourceLocation where = SourceLocation::current());

    // The rasterisers of figures wholly inside the viewport, at their pixels' place.
    static void fillBoxInside(std::uint8_t* pixels, int x1, int y1, int x2, int y2, std::uint8_t colour);
    static void rasteriseInside(std::uint8_t* pixels, PixelPoint a, PixelPoint b, std::uint8_t colour);
    static void drawCircleInside(std::uint8_t* centre, int radius, std::uint8_t colour);

private:
    // A point's coordinates, widened, in one word that is written and read whole: the read of a
    // point set just before is then served straight from the store. An empty slot holds a
    // coordinate no point has.
    class PointSlot {
    public:
        void set(std::uint64_t pointWord) { word_ = pointWord; }
        bool isSet() const { return word_ != empty; }
        int x() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word_)); }
        int y() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word_ >> 32)); }
        void clear() { word_ = empty; }
        std::uint64_t word() const { return word_; }

    private:
        static constexpr std::uint64_t empty = 0x80000000u;
        std::uint64_t word_ = empty;
    };
    struct Ends {
        PixelPoint first;
        PixelPoint second;
    };
    // Both slots set and both points inside the viewport. An empty slot's x lies left of any
    // viewport, so one test answers both.
    bool bothEndsInside() const;
    struct Centre {
        int x;
        int y;
    };
    // The first slot's point, or lastPoint when it is empty; it becomes lastPoint.
    Centre takeFirstPoint();
    // The points a line takes from the two slots: an empty slot stands for the point taken
    // before it. Both slots are emptied and the second point becomes lastPoint.
    Ends takeBothPoints();
    void drawSegment(PixelPoint first, PixelPoint second, std::uint8_t colour);
    // Lines and boxes with an empty slot, or an end or a corner outside the viewport: apart, so
    // that the common case, drawn where it is called, stays short.
    [[gnu::noinline]] void drawLineInFull(std::uint8_t colour, bool box);
    [[gnu::noinline]] void drawCircleClipped(Centre centre, int radius, std::uint8_t colour);
    // A box whose rows are long enough for memset: apart, so that a small box, drawn where it
    // is called, makes no call and saves no registers.
    [[gnu::noinline]] static void fillWideBox(std::uint8_t* topLeft, std::size_t width, int height,
                                              std::uint8_t colour);

    DisplaySurface& surface_;
    PointSlot firstPoint_;
    PointSlot secondPoint_;
};

// The colour a drawing call's colour argument selects.
inline std::uint8_t selectColour(std::int16_t colour) {
    constexpr std::uint8_t highestColour = 15;
    if (colour == -1) return defaultForeground;
    const auto lowByte = static_cast<std::uint8_t>(colour & 0xFF);
    return lowByte > highestColour ? highestColour : lowByte;
}

inline Figures::Centre Figures::takeFirstPoint() {
    // Kept as ints from the slot's word: packing them into a PixelPoint and out again would
    // stand between the conversion and the circle's first store.
    Centre point{surface_.lastPoint.x, surface_.lastPoint.y};
    if (firstPoint_.isSet()) point = {firstPoint_.x(), firstPoint_.y()};
    firstPoint_.clear();
    surface_.lastPoint = {static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y)};
    return point;
}

// A box wholly inside the viewport, by its sides: its rows as two fills and the rows between
// as two stores each, the same pixels as its four segments without clipping any of them.
inline void Figures::fillBoxInside(std::uint8_t* pixels, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    const int left = x1 < x2 ? x1 : x2;
    const int right = x1 < x2 ? x2 : x1;
    const int top = y1 < y2 ? y1 : y2;
    const int bottom = y1 < y2 ? y2 : y1;
    const auto width = static_cast<std::size_t>(right - left + 1);
    const int height = bottom - top + 1;
    std::uint8_t* const topLeft = pixels + top * rowStride + left;
    if (width >= shortestLongRun) {
        fillWideBox(topLeft, width, height, colour);
        return;
    }
    fillShortRun(topLeft, colour, width);
    fillShortRun(topLeft + (height - 1) * rowStride, colour, width);
    fillBoxColumns(topLeft + rowStride, right - left, height - 2, colour);
}

inline bool Figures::bothEndsInside() const {
    const Viewport& viewport = surface_.viewport;
#if defined(__SSE2__)
    // x1, y1, x2, y2 against left, top, left, top and right, bottom, right, bottom at once.
    // Each word read alone, as it was written: one read across both would wait for the stores.
    const __m128i ends = _mm_set_epi64x(static_cast<std::int64_t>(secondPoint_.word()),
                                        static_cast<std::int64_t>(firstPoint_.word()));
    static_assert(sizeof(Viewport) == 8);
    std::int64_t edgeWord;
    std::memcpy(&edgeWord, &viewport, sizeof edgeWord);
    const __m128i edges16 = _mm_cvtsi64_si128(edgeWord);
    const __m128i edges = _mm_srai_epi32(_mm_unpacklo_epi16(edges16, edges16), 16);
    const __m128i low = _mm_shuffle_epi32(edges, _MM_SHUFFLE(1, 0, 1, 0));
    const __m128i high = _mm_shuffle_epi32(edges, _MM_SHUFFLE(3, 2, 3, 2));
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi32(ends, low), _mm_cmpgt_epi32(ends, high))) == 0;
#else
    // Unsigned offsets from the viewport's corner: one comparison tests both sides of an axis.
    const auto columns = static_cast<unsigned>(viewport.right - viewport.left);
    const auto rows = static_cast<unsigned>(viewport.bottom - viewport.top);
    const auto inside = [&](const PointSlot& slot) {
        return slot.isSet() && static_cast<unsigned>(slot.x() - viewport.left) <= columns &&
               static_cast<unsigned>(slot.y() - viewport.top) <= rows;
    };
    return inside(firstPoint_) && inside(secondPoint_);
#endif
}

inline void Figures::drawLine(std::int16_t colour, std::uint16_t /*style*/, std::int16_t mode) {
    const std::uint8_t selected = selectColour(colour);
    const bool box = mode == boxOutline;
    // A segment or a box is inside the viewport when both its ends are.
    if (!bothEndsInside()) {
        drawLineInFull(selected, box);
        return;
    }
    const int x1 = firstPoint_.x(), y1 = firstPoint_.y(), x2 = secondPoint_.x(), y2 = secondPoint_.y();
    firstPoint_.clear();
    secondPoint_.clear();
    const PixelPoint second{static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2)};
    surface_.lastPoint = second;
    if (box) {
        fillBoxInside(surface_.row(0), x1, y1, x2, y2, selected);
    } else {
        rasteriseInside(surface_.row(0), {static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1)}, second,
                        selected);
    }
}

inline void Figures::drawCircle(float radius, std::int16_t colour, SourceLocation where) {
    const Centre centre = takeFirstPoint();
    if (colour < -1) raiseRuntimeError(5, where);
    if (std::signbit(radius)) raiseRuntimeError(5, where);  // -0.0 as well
    const std::int32_t r = roundToInt32(radius);
    // Only a radius that is not a number rounds below zero, to the lowest integer: the points of
    // its one step lie that far off the surface. One test for both on the way of every circle.
    if (static_cast<std::uint32_t>(r) > 32767) {
        if (r > 32767) raiseRuntimeError(6, where);
        return;
    }
    const std::uint8_t selected = selectColour(colour);
    // Points are tested only when the bounding square crosses the viewport's edge; a square
    // wholly outside sets nothing.
    const Viewport& viewport = surface_.viewport;
    if (centre.x - r >= viewport.left && centre.x + r <= viewport.right && centre.y - r >= viewport.top &&
        centre.y + r <= viewport.bottom) {
        drawCircleInside(surface_.row(centre.y) + centre.x, r, selected);
    } else if (centre.x + r >= viewport.left && centre.x - r <= viewport.right && centre.y + r >= viewport.top &&
               centre.y - r <= viewport.bottom) {
        drawCircleClipped(centre, r, selected);
    }
}

struct Segment {
    PixelPoint first;
    PixelPoint second;
    friend bool operator==(Segment, Segment) = default;
};
// The part of a segment that the rasteriser draws inside the viewport, or nothing when none
// of it is visible. Moved ends are rounded onto the edges, so it need not lie on the
// original line.
std::optional<Segment> clipSegment(PixelPoint first, PixelPoint second, const Viewport& viewport);

} // namespace trazolin
