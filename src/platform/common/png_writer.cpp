/*
 * Encodes a finished surface with libpng into a staged file, which takes its final name only once
 * the encoding has succeeded. PngTarget holds the staged file and turns failures into exceptions,
 * while encodePng stays with plain return values because libpng leaves it by longjmp.
 */
#include "platform/common/png_writer.hpp"

#include <cstdio>
#include <stdexcept>

#include "platform/common/png_failure.hpp"

namespace trazolin {
namespace {

// Returns false with the reason in failure.message; the caller still owns the stream and must
// discard what was written.
bool encodePng(std::FILE* stream, const DisplaySurface& surface, PngFailure& failure) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // One test covers both allocations, since info stays null when png is null; the destroy call
    // accepts a null png.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    // A libpng error in any later call lands here. Both pointers were set before this point and do
    // not change afterwards, so they are still valid for the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    png_set_IHDR(png, info, DisplaySurface::width, DisplaySurface::height, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[palette.size()];
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] = png_color{palette[i].red, palette[i].green, palette[i].blue};
    }
    png_set_PLTE(png, info, colours, static_cast<int>(palette.size()));
    png_write_info(png, info);
    // The surface holds a colour number a byte; libpng packs two into each byte of the file.
    png_set_packing(png);
    for (int y = 0; y < DisplaySurface::height; ++y) {
        // Row y starts at y * width, so row 2 starts at byte 1280 of the surface.
        png_write_row(png, surface.pixels().data() + static_cast<std::ptrdiff_t>(y) * DisplaySurface::width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

PngTarget::PngTarget(std::string path) : file_(std::move(path)) {}

void PngTarget::write(const DisplaySurface& surface) {
    // The stream is null after a commit and after a discard, so a second call is refused even when
    // the first one failed.
    if (file_.stream() == nullptr) throw std::logic_error("the picture " + file_.path() + " is already written");
    PngFailure failure;
    if (!encodePng(file_.stream(), surface, failure)) {
        file_.discard();
        throw std::runtime_error("cannot write " + file_.path() + ": " + failure.message);
    }
    file_.commit();
}

void writeSurfacePng(const DisplaySurface& surface, const std::string& path) {
    PngTarget(path).write(surface);
}

} // namespace trazolin
