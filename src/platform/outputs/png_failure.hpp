#pragma once
// How the PNG reader and writer take libpng's failures: libpng jumps back to the frame that
// called it, so that frame holds plain data only and no destructor is ever skipped.

#include <png.h>

#include <cstdio>

namespace trazolin {

struct PngFailure {
    char message[200] = "";
};

[[noreturn]] inline void onPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

inline void onPngWarning(png_structp, png_const_charp) {}

} // namespace trazolin
