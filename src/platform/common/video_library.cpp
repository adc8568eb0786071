#include "platform/common/video_library.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/common/output_target.hpp"

namespace trazolin {
namespace {

// Beside the program in a build tree; where `make install` puts it, relative to the program.
std::vector<std::filesystem::path> candidates() {
    std::error_code ignored;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
    const std::filesystem::path folder = program.parent_path();
    return {folder / "trazolin-video.so", folder / TRAZOLIN_VIDEO_LIBRARY_FROM_PROGRAM};
}

VideoEncoders* load() {
    std::string reason = "trazolin-video.so is not installed beside the program";
    for (const std::filesystem::path& path : candidates()) {
        std::error_code ignored;
        if (!std::filesystem::exists(path, ignored)) continue;
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* error = ::dlerror();
            reason = error != nullptr ? error : "cannot load " + path.string();
            continue;
        }
        // Kept loaded to the end: the encoders it makes live in it.
        auto* entry = reinterpret_cast<VideoEncoders* (*)()>(::dlsym(library, trazolinVideoEncodersSymbol));
        if (entry != nullptr) return entry();
        reason = path.string() + " is not the recording library";
    }
    throw UsageError("--record is not available: " + reason);
}

} // namespace

VideoEncoders& videoEncoders() {
    static VideoEncoders* const encoders = load();
    return *encoders;
}

} // namespace trazolin
