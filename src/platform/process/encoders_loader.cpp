/*
 * Looks up and calls the encoders' entry on first use; later calls return the same object, which
 * is not deleted here.
 */
#include "platform/process/encoders_loader.hpp"

#include "platform/process/program_library.hpp"

namespace trazolin {

VideoEncoders& videoEncoders() {
    static VideoEncoders* const encoders = [] {
        auto* entry = reinterpret_cast<VideoEncoders* (*)()>(programLibraryEntry(
            "trazolin-video.so", trazolinVideoEncodersSymbol,
            "--record is not available"));
        return entry();
    }();
    return *encoders;
}

} // namespace trazolin
