#pragma once
// The honest rival of the figures: what a programmer writes from the textbook in an afternoon.
// A clip test for every pixel, the octant line with one error term, Cohen-Sutherland for ends
// off the surface, the midpoint circle and memset for the rows of a box. It follows the same
// pixel rules as ours (a quarter pixel, the order and rounding of clipped ends), so that both
// set the very same pixels.

#include <cstdint>

namespace trazolin::bench {

class SimpleRasteriser {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;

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

} // namespace trazolin::bench
