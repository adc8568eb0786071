#pragma once
// The circles of the smallest radii as fixed lists of stores, worked out when the program is
// built: a small circle's cost is its decisions and its stores, and a stamp has no decisions
// and sets each run of a row with one or two stores.

#include <cstdint>

namespace trazolin {

inline constexpr int stampedRadii = 18;

// Sets the midpoint circle of a radius below stampedRadii around the pixel `centre`; the
// circle must lie wholly inside the surface.
void stampCircle(std::uint8_t* centre, int radius, std::uint8_t colour);

} // namespace trazolin
