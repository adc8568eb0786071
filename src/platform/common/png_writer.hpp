#pragma once
// The picture as a PNG file: the 640 × 480 colour numbers, 4 bits each, with the 16-colour
// palette. The same surface always gives the same bytes (no time stamp), so files can be hashed.

#include <string>

#include "platform/common/staged_file.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

// Where the picture at the end of the run goes.
class PngTarget {
public:
    // Creates the temporary file beside `path` at once, so that an unusable path shows before
    // anything runs. Throws std::runtime_error.
    explicit PngTarget(std::string path);
    // Writes the picture and renames it into place; once. Throws std::runtime_error and leaves
    // no file when writing fails.
    void write(const DisplaySurface& surface);

private:
    StagedFile file_;
};

void writeSurfacePng(const DisplaySurface& surface, const std::string& path);

} // namespace trazolin
