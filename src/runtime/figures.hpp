#pragma once
// Lines, box outlines and circle outlines on the surface: exact coordinate rounding, clipping at
// the viewport and rasterisation, with no allocation and no per-pixel bounds test.

#include <cstdint>
#include <optional>
#include <source_location>

#include "runtime/screen.hpp"

namespace trazolin {

struct RealPoint {
    float x;
    float y;
};

enum class LineMode : std::int16_t { plain = 0, box = 1 };

class Figures {
public:
    explicit Figures(DisplaySurface& surface) : surface_(surface) {}

    void setFirstPoint(float x, float y) { firstPoint_ = RealPoint{x, y}; }
    void setSecondPoint(float x, float y) { secondPoint_ = RealPoint{x, y}; }

    // Mode 0 draws the segment between the two points, mode 1 the outline of the box they span.
    // Only the solid style 0xFFFF is drawn.
    void drawLine(std::int16_t colour, std::uint16_t style, std::int16_t mode);
    // A circle outline around the first point; a negative radius or a colour below -1 raises
    // error 5, a radius that rounds above 32767 error 6, before anything is drawn.
    void drawCircle(float radius, std::int16_t colour,
                    std::source_location where = std::source_location::current());

private:
    PixelPoint takePoint(std::optional<RealPoint>& slot);

    DisplaySurface& surface_;
    std::optional<RealPoint> firstPoint_;
    std::optional<RealPoint> secondPoint_;
};

// A real coordinate as a pixel coordinate: roundToInt32, low 16 bits read as signed.
std::int16_t pixelCoordinate(float value);
// The colour a drawing call's colour argument selects.
std::uint8_t selectColour(std::int16_t colour);

} // namespace trazolin
