/*
 * Decodes an indexed PNG with libpng into one colour number a pixel and a palette. readIndexedPng
 * owns the open file and the buffers and hands plain pointers to decodePng, which checks size and
 * colour type before it writes any pixel. libpng reports errors by a jump, so decodePng catches
 * them at its setjmp and returns false, and readIndexedPng turns that into an exception that names
 * the path.
 */
#include "png_reader.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/outputs/png_failure.hpp"

namespace trazolin {
namespace {

constexpr int maxPaletteSize = 256;

// Fills `colours` (width × height bytes) and `paletteColours`; false with a message on failure.
bool decodePng(std::FILE* stream, std::uint8_t* colours, Rgb* paletteColours, int& paletteSize,
               PngFailure& failure) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both failed allocations: when `png` is null, `info` is never created and stays null
    // too.
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    // A libpng error in the calls below, or one of the png_error calls here, comes back to this
    // point with a nonzero value, so both structs are freed in one place.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, stream);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != DisplaySurface::width ||
        png_get_image_height(png, info) != DisplaySurface::height ||
        png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_error(png, "not a 640 x 480 indexed picture");
    }
    png_colorp entries = nullptr;
    int entryCount = 0;
    png_get_PLTE(png, info, &entries, &entryCount);
    for (int i = 0; i < entryCount && i < maxPaletteSize; ++i) {
        paletteColours[i] = Rgb{entries[i].red, entries[i].green, entries[i].blue};
    }
    paletteSize = entryCount;
    // Pixels of 1, 2 or 4 bits are unpacked to a byte each, so that a row takes 640 bytes whatever
    // depth the file has.
    png_set_packing(png);
    png_set_interlace_handling(png);
    // Puts the two requests above into effect. The row size is only that of the decoded rows after
    // this call, and a longer row would run past its place in `colours`.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != DisplaySurface::width) png_error(png, "unexpected row size");
    png_bytep rows[DisplaySurface::height];
    for (int y = 0; y < DisplaySurface::height; ++y) {
        rows[y] = colours + static_cast<std::ptrdiff_t>(y) * DisplaySurface::width;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

IndexedPicture readIndexedPng(const std::string& path) {
    const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    IndexedPicture picture;
    picture.colours.resize(static_cast<std::size_t>(DisplaySurface::width) * DisplaySurface::height);
    std::array<Rgb, maxPaletteSize> paletteColours{};
    int paletteSize = 0;
    PngFailure failure;
    if (!decodePng(file.get(), picture.colours.data(), paletteColours.data(), paletteSize, failure)) {
        throw std::runtime_error("cannot read " + path + ": " + failure.message);
    }
    picture.palette.assign(paletteColours.begin(), paletteColours.begin() + paletteSize);
    return picture;
}

} // namespace trazolin
