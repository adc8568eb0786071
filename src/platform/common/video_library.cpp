/*
 * Looks up the encoders' entry on the first call and keeps its result; if the lookup throws, the
 * next call tries again.
 */
#include "platform/common/video_library.hpp"

#include "platform/common/program_library.hpp"

namespace trazolin {

VideoEncoders& videoEncoders() {
    static VideoEncoders* const encoders = [] {
        auto* entry = reinterpret_cast<VideoEncoders* (*)()>(programLibraryEntry(
            "trazolin-video.so", TRAZOLIN_VIDEO_LIBRARY_FROM_PROGRAM, trazolinVideoEncodersSymbol,
            "--record is not available"));
        return entry();
    }();
    return *encoders;
}

} // namespace trazolin
