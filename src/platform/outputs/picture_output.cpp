/*
 * Remembers the surface at the start and encodes its pixels only at the end, so the surface must
 * outlive the run.
 */
#include "platform/outputs/picture_output.hpp"

#include "platform/outputs/png_writer.hpp"

namespace trazolin {

void PictureOutput::started(const DisplaySurface& surface, Nanoseconds) {
    surface_ = &surface;
    target_.open();
}

void PictureOutput::runEnded(Nanoseconds, std::int64_t) {
    writeSurfacePng(*surface_, target_);
    target_.commit();
}

} // namespace trazolin
