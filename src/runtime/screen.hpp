#pragma once
// The 640 × 480 raster of colour numbers, its fixed 16-colour palette and the drawing state
// that the figures share with it.

#include <array>
#include <cstdint>

namespace trazolin {

struct PixelPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(PixelPoint, PixelPoint) = default;
};

struct Rgb {
    std::uint8_t red, green, blue;
    friend bool operator==(Rgb, Rgb) = default;
};

// Levels 0, 21, 42 and 63 of 63, scaled to 8 bits: 0, 85, 170, 255.
inline constexpr std::array<Rgb, 16> palette{{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

inline constexpr std::uint8_t defaultForeground = 15;
inline constexpr std::uint8_t background = 0;

// Inclusive bounds of the clipping rectangle.
struct Viewport {
    std::int16_t left = 0, top = 0, right = 639, bottom = 479;
};

class DisplaySurface {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;
    static constexpr PixelPoint centre{320, 240};

    std::uint8_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width + x)]; }
    std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width; }
    const std::array<std::uint8_t, width * height>& pixels() const { return pixels_; }

    // Every pixel to the background colour; the last point back at the centre.
    void clear();
    // The drawing-state reset of the mode switch: cleared, whole-surface viewport.
    void resetForMode();

    Viewport viewport;
    PixelPoint lastPoint = centre;

private:
    std::array<std::uint8_t, width * height> pixels_{};
};

} // namespace trazolin
