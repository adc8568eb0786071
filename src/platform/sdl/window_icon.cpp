/*
 * Decodes the PNG built into the program to RGBA pixels with libpng and hands them to SDL as a
 * window's icon. libpng pulls its bytes through readFromMemory, whose position is kept in a
 * Reading on decodeIcon's stack. A decoding error comes back to decodeIcon's setjmp and ends as
 * false, which leaves the window as it was.
 */
#include "platform/sdl/window_icon.hpp"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/outputs/png_failure.hpp"
#include "platform/sdl/window_icon_png.hpp"

namespace trazolin {
namespace {

struct Reading {
    const unsigned char* next;
    std::size_t left;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t size) {
    auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below never runs past the end of the array.
    if (size > reading->left) png_error(png, "the icon ends early");
    std::memcpy(out, reading->next, size);
    reading->next += size;
    reading->left -= size;
}

// The icon as 8-bit RGBA rows; false when it cannot be decoded.
bool decodeIcon(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    PngFailure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A null info means that either creation failed; destroying copes with a null png too.
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // A later libpng error resumes here with a nonzero value, so this stands before the first
    // read. The caller's size and pixels may then be partly filled.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Reading reading{windowIconPng, sizeof windowIconPng};
    png_set_read_fn(png, &reading, readFromMemory);
    png_read_info(png, info);
    // Whatever the file's kind, rows of red, green, blue and alpha bytes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // The row layout follows the conversions only after this call, so it comes after them and
    // before the rows are read.
    png_read_update_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    // Each row points into rgba, which must not be resized from here on: at a width of 48, row 2
    // starts at byte 384.
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = rgba.data() + static_cast<std::ptrdiff_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

void setWindowIcon(SDL_Window* window) {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    if (window == nullptr || !decodeIcon(rgba, width, height)) return;
    // The surface borrows the pixels, so rgba must outlive it.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    // SDL keeps its own copy of the icon, so the surface can go at once.
    SDL_FreeSurface(icon);
}

} // namespace trazolin
