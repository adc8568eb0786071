#include "platform/process/program_library.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/options/usage_error.hpp"
#include "platform/process/start_failure.hpp"

namespace trazolin {
namespace {

// Reads `size` bytes at `offset`, whole.
bool readAt(int file, void* into, std::size_t size, off_t offset) {
    return ::pread(file, into, size, offset) == static_cast<ssize_t>(size);
}

// What is wrong with a library file that dlopen would map without reading: a truncated one is
// mapped past its end, and the first touch of the missing part ends the process with SIGBUS.
std::optional<std::string> damage(const std::filesystem::path& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;  // dlopen says why
    struct stat status {};
    ElfW(Ehdr) header{};
    const auto size = ::fstat(file, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    std::uint64_t needed = sizeof header;
    // What is no library at all, dlopen refuses with its own reason.
    const bool library = size < sizeof header ||
                         (readAt(file, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                          header.e_phentsize == sizeof(ElfW(Phdr)));
    for (int i = 0; library && size >= sizeof header && i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        const std::uint64_t at = header.e_phoff + static_cast<std::uint64_t>(i) * sizeof segment;
        if (at + sizeof segment > size || !readAt(file, &segment, sizeof segment, static_cast<off_t>(at))) {
            needed = std::max<std::uint64_t>(needed, at + sizeof segment);
            break;
        }
        needed = std::max<std::uint64_t>(needed, segment.p_offset + segment.p_filesz);
    }
    ::close(file);
    if (!library || needed <= size) return std::nullopt;
    return "it is damaged: it holds " + std::to_string(size) + " bytes of the " + std::to_string(needed) + " it should";
}

} // namespace

void* programLibraryEntry(const std::string& fileName, const char* entry, const std::string& what) {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
    std::string reason = fileName + " is not installed beside the program";
    for (const std::filesystem::path& path : {folder / fileName, folder / TRAZOLIN_LIBRARY_FOLDER_FROM_PROGRAM / fileName}) {
        if (!std::filesystem::exists(path, ignored)) continue;
        // An installation that is there but broken is not the command line's fault.
        if (auto wrong = damage(path)) throw StartFailure(what + ": " + path.string() + ": " + *wrong);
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
