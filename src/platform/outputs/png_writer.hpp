#pragma once
// The picture as a PNG file: the 640 × 480 colour numbers, 4 bits each, with the 16-colour
// palette. The same surface always gives the same bytes (no time stamp), so files can be hashed.

#include "platform/outputs/output_target.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

// Writes the picture into `target` (not committed). Throws std::runtime_error naming the cause.
void writeSurfacePng(const DisplaySurface& surface, OutputTarget& target);

} // namespace trazolin
