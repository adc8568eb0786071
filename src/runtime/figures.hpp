#pragma once
// Lines, box outlines and circle outlines on the surface: exact coordinate rounding, clipping at
// the viewport and rasterisation, with no allocation and no per-pixel bounds test.

#include <cstdint>
#include <optional>

#include "runtime/screen.hpp"
#include "runtime/library_fallbacks.hpp"

namespace trazolin {

struct RealPoint {
    float x;
    float y;
};

// What drawLine draws: the segment between the two points, or the outline of the box they span.
inline constexpr std::int16_t plainLine = 0;
inline constexpr std::int16_t boxOutline = 1;
// The line style of all 16 pattern bits set: solid, the only one this program asks for.
inline constexpr std::uint16_t solidStyle = 0xFFFF;

class Figures {
public:
    explicit Figures(DisplaySurface& surface) : surface_(surface) {}

    void setFirstPoint(float x, float y) { firstPoint_ = RealPoint{x, y}; }
    void setSecondPoint(float x, float y) { secondPoint_ = RealPoint{x, y}; }

    // Mode 1 draws the outline of the box the two points span, any other mode the segment
    // between them. Every style is drawn solid: the program only ever asks for 0xFFFF.
    void drawLine(std::int16_t colour, std::uint16_t style, std::int16_t mode);
    // A circle outline around the first point; a negative radius or a colour below -1 raises
    // error 5, a radius that rounds above 32767 error 6, before anything is drawn.
    void drawCircle(float radius, std::int16_t colour,
                    SourceLocation where = SourceLocation::current());

private:
    // The slot's point in pixels, or lastPoint for an empty slot; either becomes lastPoint.
    PixelPoint takePoint(std::optional<RealPoint>& slot);
    void drawSegment(PixelPoint first, PixelPoint second, std::uint8_t colour);
    void drawCircleInside(PixelPoint centre, int radius, std::uint8_t colour);
    void drawCircleClipped(PixelPoint centre, int radius, std::uint8_t colour);

    DisplaySurface& surface_;
    std::optional<RealPoint> firstPoint_;
    std::optional<RealPoint> secondPoint_;
};

// A real coordinate as a pixel coordinate: roundToInt32, low 16 bits read as signed.
std::int16_t pixelCoordinate(float value);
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
