/*
 * Resets the surface at two depths: a plain clear keeps the viewport.
 */
#include "runtime/screen.hpp"

namespace trazolin {

void DisplaySurface::clear() {
    pixels_.fill(background);
    lastPoint = centre;
}

void DisplaySurface::resetForMode() {
    clear();
    viewport = {};
}

} // namespace trazolin
