#include "platform/outputs/descriptor_names.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace trazolin {
namespace {

namespace fs = std::filesystem;

constexpr int longestLinkChain = 40;

std::optional<int> number(std::string_view digits) {
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The spellings that need no file system to be understood (a chroot may have no /proc).
std::optional<int> spelledDescriptor(std::string_view path) {
    constexpr std::array<std::string_view, 3> streams{"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (path == streams[i]) return static_cast<int>(i);
    }
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (path.starts_with(folder)) return number(path.substr(folder.size()));
    }
    return std::nullopt;
}

std::string resolvedFolder(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) != nullptr ? std::string(resolved) : std::string();
}

// Whether `folder`, links resolved, is this process's descriptor folder (its own or its thread's,
// which hold the same descriptors).
bool isOwnDescriptorFolder(const std::string& folder) {
    static const std::string own = resolvedFolder("/proc/self/fd");
    static const std::string thread = resolvedFolder("/proc/thread-self/fd");
    return !folder.empty() && (folder == own || folder == thread);
}

} // namespace

std::optional<int> descriptorNamed(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < longestLinkChain; ++hop) {
        if (auto descriptor = spelledDescriptor(at)) return descriptor;
        const fs::path name(at);
        const fs::path parent = name.has_parent_path() ? name.parent_path() : fs::path(".");
        const std::string folder = resolvedFolder(parent.c_str());
        if (folder.empty()) return std::nullopt;
        const std::string last = name.filename().string();
        if (isOwnDescriptorFolder(folder)) return number(last);
        // Only to recognise a link to a descriptor's name: the file itself is opened by the
        // kernel, which applies its own rules to every link on the way.
        const std::string full = folder + "/" + last;
        struct stat status {};
        if (::lstat(full.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(full.c_str(), target, sizeof target - 1);
        if (length < 0) return std::nullopt;
        target[length] = '\0';
        at = target[0] == '/' ? std::string(target) : folder + "/" + target;
    }
    return std::nullopt;
}

} // namespace trazolin
