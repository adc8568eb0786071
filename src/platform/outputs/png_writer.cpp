#include "platform/outputs/png_writer.hpp"

#include <cstdio>
#include <stdexcept>

#include "platform/outputs/png_failure.hpp"

namespace trazolin {
namespace {

struct PngSink {
    OutputTarget* target;
    PngFailure failure;
};

// libpng is C: the target's failure goes back through png_error, its cause kept.
void writeToTarget(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    char cause[sizeof sink->failure.message] = "";
    try {
        sink->target->write(data, size);
        return;
    } catch (const std::exception& error) {
        std::snprintf(cause, sizeof cause, "%s", error.what());
    }
    // Outside the handler: libpng leaves by a long jump, which must skip no destructor.
    png_error(png, cause);
}

void flushNothing(png_structp) {}

bool encodePng(PngSink& sink, const DisplaySurface& surface) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink.failure, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink.failure.message, sizeof sink.failure.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, writeToTarget, flushNothing);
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
        png_write_row(png, surface.pixels().data() + static_cast<std::ptrdiff_t>(y) * DisplaySurface::width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void writeSurfacePng(const DisplaySurface& surface, OutputTarget& target) {
    PngSink sink{&target, {}};
    if (!encodePng(sink, surface)) {
        // A failure of the target already names the path; libpng's own ones do not.
        const std::string message = sink.failure.message;
        if (message.rfind(target.named() + ": ", 0) == 0) throw std::runtime_error(message);
        throw std::runtime_error(target.named() + ": cannot write it: " + message);
    }
}

} // namespace trazolin
