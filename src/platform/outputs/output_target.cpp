#include "platform/outputs/output_target.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace trazolin {
namespace {

namespace fs = std::filesystem;

constexpr int longestLinkChain = 40;

// `named` is the option and the path as given: "--png out.png".
std::runtime_error cannotWrite(const std::string& named, int error) {
    return std::runtime_error(named + ": cannot write it: " + std::strerror(error));
}

// The directory part of `path`, made absolute with its links resolved, and the last name.
fs::path resolvedParent(const fs::path& path, const std::string& shown) {
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    char resolved[PATH_MAX];
    if (::realpath(parent.c_str(), resolved) == nullptr) throw cannotWrite(shown, errno);
    return resolved;
}

// /proc/N/fd/M and /proc/self/fd/M stand for a descriptor already open, not for a file to replace.
bool isDescriptorLink(const fs::path& parent) {
    auto part = parent.begin();
    if (part == parent.end() || *part != "/") return false;
    if (++part == parent.end() || *part != "proc") return false;
    if (++part == parent.end()) return false;
    return ++part != parent.end() && *part == "fd" && ++part == parent.end();
}

struct Resolved {
    fs::path file;
    bool throughDescriptor = false;
};

// Follows symbolic links to the file that takes the bytes; a dangling link leads to the file it
// would name.
Resolved resolve(const std::string& path, const std::string& named) {
    fs::path at = path;
    for (int hop = 0; hop < longestLinkChain; ++hop) {
        const fs::path parent = resolvedParent(at, named);
        at = parent / at.filename();
        struct stat status {};
        if (::lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return {at, false};
        if (isDescriptorLink(parent)) return {at, true};
        char target[PATH_MAX];
        const ssize_t length = ::readlink(at.c_str(), target, sizeof target - 1);
        if (length < 0) throw cannotWrite(named, errno);
        target[length] = '\0';
        const fs::path next(target);
        at = next.is_absolute() ? next : parent / next;
    }
    throw cannotWrite(named, ELOOP);
}

bool canLinkUnnamedFiles() {
    // An unnamed file is put in place through its /proc/self/fd link.
    return ::access("/proc/self/fd", X_OK) == 0;
}

std::string hiddenName(const fs::path& destination) {
    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    name.append(destination.filename().string()).append(".tmp-").append(std::to_string(::getpid()));
    name.append("-").append(std::to_string(counter++));
    return (destination.parent_path() / name).string();
}

} // namespace

OutputTarget::OutputTarget(std::string option, std::string path, Content content)
    : option_(std::move(option)), path_(std::move(path)) {
    if (path_.empty()) throw UsageError(option_ + " needs a file name; the empty name names none");
    if (path_ == "-") {
        if (content == Content::binary && ::isatty(STDOUT_FILENO) == 1) {
            throw UsageError(option_ + " - would write binary data to the terminal; redirect standard output");
        }
        straight_ = standardOutput_ = true;
        struct stat status {};
        if (::fstat(STDOUT_FILENO, &status) == 0) {
            exists_ = true;
            device_ = status.st_dev;
            inode_ = status.st_ino;
            isCharacterDevice_ = S_ISCHR(status.st_mode);
        }
        return;
    }
    const Resolved resolved = resolve(path_, named());
    destination_ = resolved.file.string();
    struct stat status {};
    if (::stat(destination_.c_str(), &status) == 0) {
        exists_ = true;
        device_ = status.st_dev;
        inode_ = status.st_ino;
        if (S_ISDIR(status.st_mode)) throw std::runtime_error(named() + ": cannot write it: it is a directory");
        isCharacterDevice_ = S_ISCHR(status.st_mode);
        straight_ = resolved.throughDescriptor || !S_ISREG(status.st_mode);
        replacedMode_ = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw cannotWrite(named(), errno);
    }
    if (straight_) {
        // A terminal takes text only, as standard output does.
        if (content == Content::binary && isCharacterDevice_) {
            const int probe = ::open(destination_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            const bool terminal = probe >= 0 && ::isatty(probe) == 1;
            if (probe >= 0) ::close(probe);
            if (terminal) throw UsageError(option_ + " " + path_ + " would write binary data to a terminal");
        }
        return;
    }
    stage();
}

OutputTarget::~OutputTarget() { discard(); }

void OutputTarget::stage() {
    const fs::path destination(destination_);
    if (canLinkUnnamedFiles()) {
        descriptor_ = ::open(destination.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            unnamed_ = true;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            throw cannotWrite(named(), errno);
        }
    }
    for (int attempt = 0; descriptor_ < 0; ++attempt) {
        stagedPath_ = hiddenName(destination);
        descriptor_ = ::open(stagedPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ < 0 && (errno != EEXIST || attempt == 100)) {
            stagedPath_.clear();
            throw cannotWrite(named(), errno);
        }
    }
    // The file it replaces keeps its permission bits; a new one gets what the umask allows.
    if (exists_ && ::fchmod(descriptor_, replacedMode_) != 0) {
        const int error = errno;
        discard();
        throw cannotWrite(named(), error);
    }
}

bool OutputTarget::sameFileAs(const OutputTarget& other) const {
    if (standardOutput_ && other.standardOutput_) return true;
    if (isCharacterDevice_ || other.isCharacterDevice_) return false;
    if (exists_ && other.exists_) return device_ == other.device_ && inode_ == other.inode_;
    return destination_ == other.destination_;
}

void OutputTarget::open() {
    if (!straight_ || descriptor_ >= 0 || done_) return;
    if (standardOutput_) {
        descriptor_ = STDOUT_FILENO;
        return;
    }
    // Appending: a file reached through /dev/stdout keeps what the shell's redirection began.
    do {
        descriptor_ = ::open(destination_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    } while (descriptor_ < 0 && errno == EINTR);
    if (descriptor_ < 0) throw cannotWrite(named(), errno);
}

void OutputTarget::write(const void* data, std::size_t size) {
    if (descriptor_ < 0) open();
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail(errno);
        if (written == 0) fail(EIO);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputTarget::seek(std::int64_t offset) {
    if (!seekable()) throw std::logic_error(path_ + " cannot be sought");
    if (::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0) fail(errno);
}

void OutputTarget::commit() {
    if (done_) return;
    if (straight_) {
        done_ = true;
        if (descriptor_ >= 0 && !standardOutput_ && ::close(descriptor_) != 0) {
            descriptor_ = -1;
            throw cannotWrite(named(), errno);
        }
        descriptor_ = -1;
        return;
    }
    if (unnamed_) {
        // Linked in under a hidden name first, since a link cannot take the place of a file.
        const std::string hidden = hiddenName(fs::path(destination_));
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) fail(errno);
        unnamed_ = false;
        stagedPath_ = hidden;
    }
    if (::fsync(descriptor_) != 0 && errno != EINVAL) fail(errno);
    const int closing = ::close(descriptor_);
    descriptor_ = -1;
    if (closing != 0) fail(errno);
    if (std::rename(stagedPath_.c_str(), destination_.c_str()) != 0) fail(errno);
    stagedPath_.clear();
    done_ = true;
}

void OutputTarget::discard() {
    if (done_) return;
    done_ = true;
    if (straight_) {
        if (descriptor_ >= 0 && !standardOutput_) ::close(descriptor_);
        descriptor_ = -1;
        return;
    }
    closeDescriptor();
    if (!stagedPath_.empty()) ::unlink(stagedPath_.c_str());
    stagedPath_.clear();
}

void OutputTarget::closeDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

void OutputTarget::fail(int error) {
    discard();
    throw cannotWrite(named(), error);
}

} // namespace trazolin
