#pragma once
// Reads back a picture written by the PNG writer, for tests and golden checks.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/screen.hpp"

namespace trazolin {

struct IndexedPicture {
    std::vector<std::uint8_t> colours;  // DisplaySurface::width × height, row by row
    std::vector<Rgb> palette;
};

// Throws std::runtime_error unless the file is a 640 × 480 indexed PNG.
IndexedPicture readIndexedPng(const std::string& path);

} // namespace trazolin
