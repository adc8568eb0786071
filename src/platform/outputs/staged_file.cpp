#include "platform/outputs/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace trazolin {
namespace {

// Hidden names taken by earlier runs are passed over; this many in one folder is beyond any
// honest leftover.
constexpr int hiddenNameAttempts = 10'000;

std::runtime_error cannotWrite(const std::string& shown, int error) {
    return std::runtime_error(shown + ": cannot write it: " + std::strerror(error));
}

bool canLinkUnnamedFiles() {
    // Without the privilege to link a descriptor directly, an unnamed file is put in place
    // through its /proc/self/fd link.
    return ::access("/proc/self/fd", X_OK) == 0;
}

} // namespace

StagedFile::StagedFile(std::string shown, int folder, std::string name, std::optional<struct stat> replaced)
    : shown_(std::move(shown)), folder_(folder), name_(std::move(name)), replaces_(replaced.has_value()) {
    try {
        stage(replaced);
    } catch (...) {
        ::close(folder_);
        throw;
    }
}

void StagedFile::stage(const std::optional<struct stat>& replaced) {
    const long limit = ::fpathconf(folder_, _PC_NAME_MAX);
    nameLimit_ = limit > 0 ? limit : 255;
    if (canLinkUnnamedFiles()) {
        descriptor_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            unnamed_ = true;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            fail(errno);
        }
    }
    for (int attempt = 0; descriptor_ < 0; ++attempt) {
        const std::string hidden = hiddenName(attempt);
        descriptor_ = ::openat(folder_, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            stagedName_ = hidden;
        } else if (errno != EEXIST || attempt == hiddenNameAttempts) {
            fail(errno);
        }
    }
    if (replaced) keepOwnerAndMode(*replaced);
}

StagedFile::~StagedFile() {
    discard();
    ::close(folder_);
}

void StagedFile::keepOwnerAndMode(const struct stat& replaced) {
    // Owner and group where this user may give them (root always; another user only a group
    // of their own), else the group alone; what cannot be kept stays this user's.
    if (::fchown(descriptor_, replaced.st_uid, replaced.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(descriptor_, static_cast<uid_t>(-1), replaced.st_gid);
    }
    struct stat now {};
    if (::fstat(descriptor_, &now) != 0) fail(errno);
    mode_t mode = replaced.st_mode & 07777;
    // A setuid or setgid bit is never handed to another owner or group than the one it had.
    if (now.st_uid != replaced.st_uid) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    if (now.st_gid != replaced.st_gid) mode &= static_cast<mode_t>(~S_ISGID);
    if (::fchmod(descriptor_, mode) != 0) fail(errno);
}

std::string StagedFile::hiddenName(int attempt) const {
    const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const auto limit = static_cast<std::size_t>(nameLimit_);
    const std::size_t room = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
    // Appended piece by piece, which GCC 12 does not mistake for overlapping copies as it does
    // "." + std::string.
    std::string hidden = ".";
    hidden.append(name_, 0, room).append(suffix);
    return hidden;
}

int StagedFile::linkUnnamed(const std::string& name) const {
    // Root may link the descriptor itself; anyone may link it through /proc.
    if (::linkat(descriptor_, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
    if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

void StagedFile::commit() {
    if (descriptor_ < 0) throw std::logic_error(shown_ + " was already put in place or dropped");
    if (::fsync(descriptor_) != 0 && errno != EINVAL) fail(errno);
    if (unnamed_) {
        // A new file is linked in under its own name; one that replaces another, under a hidden
        // name first, since a link cannot take the place of a file.
        int error = replaces_ ? EEXIST : linkUnnamed(name_);
        if (error == 0) {
            unnamed_ = false;
            const int closing = ::close(descriptor_);
            descriptor_ = -1;
            if (closing != 0) throw cannotWrite(shown_, errno);
            return;
        }
        if (error != EEXIST) fail(error);
        for (int attempt = 0; error != 0; ++attempt) {
            const std::string hidden = hiddenName(attempt);
            error = linkUnnamed(hidden);
            if (error == 0) stagedName_ = hidden;
            if (error != 0 && (error != EEXIST || attempt == hiddenNameAttempts)) fail(error);
        }
        unnamed_ = false;
    }
    const int closing = ::close(descriptor_);
    descriptor_ = -1;
    if (closing != 0) fail(errno);
    if (::renameat(folder_, stagedName_.c_str(), folder_, name_.c_str()) != 0) fail(errno);
    stagedName_.clear();
}

void StagedFile::discard() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    unnamed_ = false;
    if (!stagedName_.empty()) ::unlinkat(folder_, stagedName_.c_str(), 0);
    stagedName_.clear();
}

void StagedFile::fail(int error) {
    discard();
    throw cannotWrite(shown_, error);
}

} // namespace trazolin
