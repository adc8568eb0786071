#include "platform/process/program_library.hpp"

#include <dlfcn.h>

#include <filesystem>

#include "platform/options/usage_error.hpp"

namespace trazolin {

void* programLibraryEntry(const std::string& fileName, const char* entry, const std::string& what) {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
    std::string reason = fileName + " is not installed beside the program";
    for (const std::filesystem::path& path : {folder / fileName, folder / TRAZOLIN_LIBRARY_FOLDER_FROM_PROGRAM / fileName}) {
        if (!std::filesystem::exists(path, ignored)) continue;
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* error = ::dlerror();
            reason = error != nullptr ? error : "cannot load " + path.string();
            continue;
        }
        if (void* address = ::dlsym(library, entry)) return address;
        reason = path.string() + " is not the program's " + fileName;
    }
    throw UsageError(what + ": " + reason);
}

} // namespace trazolin
