#pragma once
// The midpoint circle's course, shared by the clipped circles and the stamps made at build time.

namespace trazolin {

// Hands every step's x and y to `plot`, whose eight points are (±x, ±y) and (±y, ±x) from the
// centre. The increments use x and y from before the step.
template <typename Plot>
constexpr void midpointSteps(int radius, Plot plot) {
    for (int x = 0, y = radius, d = 1 - radius;; ++x) {
        plot(x, y);
        if (x >= y) return;
        if (d >= 0) {
            d += 2 * (x - y) + 5;
            --y;
        } else {
            d += 2 * x + 3;
        }
    }
}

} // namespace trazolin
