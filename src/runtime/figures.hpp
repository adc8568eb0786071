#pragma once
// Lines, box outlines and circle outlines on the surface: exact coordinate rounding, clipping at
// the viewport and rasterisation, with no allocation and no per-pixel bounds test.

#include <cstdint>
#include <optional>

#include "runtime/library_fallbacks.hpp"
#include "runtime/numbers.hpp"
#include "runtime/screen.hpp"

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

class Figures {
public:
    explicit Figures(DisplaySurface& surface) : surface_(surface) {}

    // A point is rounded to pixels as it is set: that is all a drawing call does with it.
    void setFirstPoint(float x, float y) { firstPoint_.set(pixelCoordinate(x), pixelCoordinate(y)); }
    void setSecondPoint(float x, float y) { secondPoint_.set(pixelCoordinate(x), pixelCoordinate(y)); }

    // Mode 1 draws the outline of the box the two points span, any other mode the segment
    // between them. Every style is drawn solid: the program only ever asks for 0xFFFF.
    void drawLine(std::int16_t colour, std::uint16_t style, std::int16_t mode);
    // A circle outline around the first point; a negative radius or a colour below -1 raises
    // error 5, a radius that rounds above 32767 error 6, before anything is drawn.
    void drawCircle(float radius, std::int16_t colour,
                    SourceLocation where = SourceLocation::current());

private:
    // A point's coordinates, widened, in one word that is written and read whole: the read of a
    // point set just before is then served straight from the store. An empty slot holds a
    // coordinate no point has.
    class PointSlot {
    public:
        void set(std::int16_t x, std::int16_t y) {
            word_ = std::uint64_t{static_cast<std::uint32_t>(std::int32_t{y})} << 32 |
                    static_cast<std::uint32_t>(std::int32_t{x});
        }
        bool isSet() const { return word_ != empty; }
        int x() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word_)); }
        int y() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word_ >> 32)); }
        void clear() { word_ = empty; }

    private:
        static constexpr std::uint64_t empty = 0x80000000u;
        std::uint64_t word_ = empty;
    };
    struct Ends {
        int x1, y1, x2, y2;
    };
    // The first slot's point, or lastPoint when it is empty; it becomes lastPoint.
    PixelPoint takeFirstPoint();
    // The points a line takes from the two slots: an empty slot stands for the point taken
    // before it. Peeking leaves the slots as they are; taking empties them and makes the second
    // point lastPoint.
    Ends peekBothPoints() const;
    void takeBothPoints(const Ends& ends);
    void drawSegment(PixelPoint first, PixelPoint second, std::uint8_t colour);
    // Lines and boxes with an end or a corner outside the viewport: apart, so that the common
    // case stays short.
    [[gnu::noinline]] void drawLineClipped(std::uint8_t colour, bool box);
    void drawCircleClipped(PixelPoint centre, int radius, std::uint8_t colour);

    DisplaySurface& surface_;
    PointSlot firstPoint_;
    PointSlot secondPoint_;
};

// The colour a drawing call's colour argument selects.
std::uint8_t selectColour(std::int16_t colour);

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
