#include "runtime/figures.hpp"

namespace trazolin {
// Placeholder until the rasteriser lands.
void Figures::drawLine(std::int16_t, std::uint16_t, std::int16_t) {}
void Figures::drawCircle(float, std::int16_t, std::source_location) {}
} // namespace trazolin
