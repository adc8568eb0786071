#include "platform/outputs/output_target.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/outputs/descriptor_names.hpp"
#include "platform/process/interruptible_wait.hpp"
#include "platform/process/start_failure.hpp"
#include "platform/process/standard_streams.hpp"

namespace trazolin {
namespace {

namespace fs = std::filesystem;

constexpr int longestLinkChain = 40;
// How often the opening of a FIFO is tried again while it has no reader.
constexpr int readerPollMilliseconds = 50;

// `named` is the option and the path as given: "--png out.png".
std::runtime_error cannotWrite(const std::string& named, std::string_view reason) {
    return std::runtime_error(named + ": cannot write it: " + std::string(reason));
}

std::runtime_error cannotWrite(const std::string& named, int error) { return cannotWrite(named, std::strerror(error)); }

// Where a name leads: the folder that holds the file (a descriptor of it) and its name there, and
// the file's status when there is one. Another process's descriptor, reached through its
// /proc/PID/fd link, has no folder: it can only be opened by that name.
struct Located {
    int folder = -1;
    std::string name;
    std::optional<struct stat> existing;
};

// /proc/PID/fd or /proc/PID/task/TID/fd, links resolved.
bool isDescriptorFolder(const fs::path& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) return false;
    const fs::path real(resolved);
    std::vector<std::string> parts;
    for (const fs::path& part : real.relative_path()) parts.push_back(part.string());
    const auto digits = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (parts.size() == 3) return parts[0] == "proc" && digits(parts[1]) && parts[2] == "fd";
    return parts.size() == 5 && parts[0] == "proc" && digits(parts[1]) && parts[2] == "task" && digits(parts[3]) &&
           parts[4] == "fd";
}

std::string linkTarget(const std::string& link, const fs::path& parent, const std::string& shown) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length < 0) throw cannotWrite(shown, errno);
    target[length] = '\0';
    return target[0] == '/' ? std::string(target) : (parent / target).string();
}

bool isLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The kernel follows every link (and applies fs.protected_symlinks to each): only once it has
// let the whole chain be followed is a link's text read, to find the folder beside whose file
// the staged one goes. A link that leads nowhere yet leads to the file it would name.
Located locate(const std::string& path, const std::string& named) {
    std::string at = path;
    for (int hop = 0; hop < longestLinkChain; ++hop) {
        const fs::path name(at);
        const fs::path parent = name.has_parent_path() ? name.parent_path() : fs::path(".");
        const std::string last = name.filename().string();
        struct stat status {};
        const int probe = ::open(at.c_str(), O_PATH | O_CLOEXEC);
        if (probe >= 0) {
            const int statusError = ::fstat(probe, &status) == 0 ? 0 : errno;
            ::close(probe);
            if (statusError != 0) throw cannotWrite(named, statusError);
        } else if (errno != ENOENT) {
            throw cannotWrite(named, errno);
        }
        if (probe >= 0 && S_ISDIR(status.st_mode)) throw cannotWrite(named, "it is a directory");
        if (isLink(at)) {
            if (probe >= 0 && isDescriptorFolder(parent)) return Located{-1, last, status};
            at = linkTarget(at, parent, named);
            continue;
        }
        if (last.empty() || last == "." || last == "..") throw cannotWrite(named, EISDIR);
        const int folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) throw cannotWrite(named, errno);
        Located located{folder, last, std::nullopt};
        if (probe >= 0) located.existing = status;
        return located;
    }
    throw cannotWrite(named, ELOOP);
}

bool isTerminalDevice(const std::string& path) {
    const int probe = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const bool terminal = probe >= 0 && ::isatty(probe) == 1;
    if (probe >= 0) ::close(probe);
    return terminal;
}

} // namespace

OutputTarget::OutputTarget(std::string option, std::string path, Content content)
    : option_(std::move(option)), path_(std::move(path)) {
    if (path_.empty()) throw UsageError(option_ + " needs a file name; the empty name names none");
    if (const std::optional<int> given = path_ == "-" ? std::optional<int>(STDOUT_FILENO) : descriptorNamed(path_)) {
        takeDescriptor(*given, content);
    } else {
        takeName(content);
    }
}

OutputTarget::~OutputTarget() { discard(); }

void OutputTarget::takeDescriptor(int given, Content content) {
    const bool standardOutput = path_ == "-";
    const std::string which = standardOutput ? "standard output" : "descriptor " + std::to_string(given);
    const int flags = descriptorOpenAtStart(given) ? ::fcntl(given, F_GETFL) : -1;
    if (flags < 0) throw UsageError(named() + ": " + which + " is not open");
    if ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY) {
        throw UsageError(named() + ": " + which + " is open for reading only");
    }
    if (content == Content::binary && ::isatty(given) == 1) {
        if (standardOutput) throw UsageError(named() + " would write binary data to the terminal; redirect standard output");
        throw UsageError(named() + " would write binary data to a terminal");
    }
    struct stat status {};
    if (::fstat(given, &status) != 0) throw cannotWrite(named(), errno);
    exists_ = true;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    isCharacterDevice_ = S_ISCHR(status.st_mode);
    waitsToWrite_ = !S_ISREG(status.st_mode);
    given_ = given;
}

void OutputTarget::takeName(Content content) {
    Located located = locate(path_, named());
    if (located.folder < 0) {
        takeOpenedByName(*located.existing, content);
        return;
    }
    struct stat folder {};
    if (::fstat(located.folder, &folder) != 0) {
        const int error = errno;
        ::close(located.folder);
        throw cannotWrite(named(), error);
    }
    if (!located.existing) {
        newName_ = std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + "/" + located.name;
        staged_.emplace(named(), located.folder, located.name, std::nullopt);
        return;
    }
    const struct stat& status = *located.existing;
    exists_ = true;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    if (S_ISREG(status.st_mode)) {
        // As cp would: a file this user could not open for writing is not theirs to replace.
        if (::faccessat(located.folder, located.name.c_str(), W_OK, AT_EACCESS) != 0 &&
            (errno == EACCES || errno == EPERM)) {
            const int error = errno;
            ::close(located.folder);
            throw StartFailure(cannotWrite(named(), error).what());
        }
        staged_.emplace(named(), located.folder, located.name, status);
        return;
    }
    ::close(located.folder);
    takeOpenedByName(status, content);
}

void OutputTarget::takeOpenedByName(const struct stat& status, Content content) {
    if (S_ISSOCK(status.st_mode)) throw cannotWrite(named(), "it is a socket, which takes no file");
    exists_ = true;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    isCharacterDevice_ = S_ISCHR(status.st_mode);
    isFifo_ = S_ISFIFO(status.st_mode);
    waitsToWrite_ = !S_ISREG(status.st_mode);
    // A terminal takes text only, as standard output does.
    if (content == Content::binary && isCharacterDevice_ && isTerminalDevice(path_)) {
        throw UsageError(option_ + " " + path_ + " would write binary data to a terminal");
    }
}

bool OutputTarget::sameFileAs(const OutputTarget& other) const {
    if (isCharacterDevice_ || other.isCharacterDevice_) return false;
    if (exists_ && other.exists_) return device_ == other.device_ && inode_ == other.inode_;
    return !exists_ && !other.exists_ && newName_ == other.newName_;
}

void OutputTarget::open() {
    if (staged_ || descriptor_ >= 0 || done_) return;
    if (given_ >= 0) {
        // The descriptor as it was given, offset and flags shared: never reopened by its name.
        descriptor_ = ::fcntl(given_, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (descriptor_ < 0) throw cannotWrite(named(), errno);
        return;
    }
    openByName();
}

void OutputTarget::openByName() {
    // Without waiting: a FIFO with no reader refuses at once, and is tried again in a wait that
    // a signal ends; a device that would block its opener does not.
    for (;;) {
        // Appending: a file reached through another process's descriptor keeps what it holds.
        descriptor_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor_ >= 0) break;
        if (errno == EINTR) continue;
        if (errno != ENXIO || !isFifo_) throw cannotWrite(named(), errno);
        if (sleepUnlessSignalled(readerPollMilliseconds)) {
            throw StartFailure(cannotWrite(named(), "a signal came before anything opened it for reading").what());
        }
    }
    // Its own open file, so blocking again harms no one: libraries that write on their own
    // expect it, and writeWhenReady waits before each write.
    const int flags = ::fcntl(descriptor_, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(descriptor_);
        descriptor_ = -1;
        throw cannotWrite(named(), error);
    }
}

void OutputTarget::write(const void* data, std::size_t size) {
    if (descriptor() < 0) open();
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (waitsToWrite_) {
        writeWhenReady(bytes, size);
        return;
    }
    while (size > 0) {
        const ssize_t written = ::write(descriptor(), bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail(errno);
        if (written == 0) fail(EIO);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputTarget::writeWhenReady(const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        // Once there is room, a pipe takes PIPE_BUF bytes without blocking; a reader that takes
        // nothing is waited for until a signal comes.
        if (waitForDescriptor(descriptor_, POLLOUT, -1) == WaitEnd::signalled) {
            fail("a signal came while its reader was taking nothing");
        }
        const ssize_t written = ::write(descriptor_, bytes, std::min<std::size_t>(size, PIPE_BUF));
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (written < 0) fail(errno);
        if (written == 0) fail(EIO);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputTarget::seek(std::int64_t offset) {
    if (!seekable()) throw std::logic_error(path_ + " cannot be sought");
    if (::lseek(descriptor(), static_cast<off_t>(offset), SEEK_SET) < 0) fail(errno);
}

void OutputTarget::commit() {
    if (done_) return;
    done_ = true;
    if (staged_) {
        staged_->commit();
        return;
    }
    if (descriptor_ < 0) return;
    const int closing = ::close(descriptor_);
    descriptor_ = -1;
    if (closing != 0) throw cannotWrite(named(), errno);
}

void OutputTarget::discard() {
    if (done_) return;
    done_ = true;
    if (staged_) staged_->discard();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

void OutputTarget::fail(int error) { fail(std::string(std::strerror(error))); }

void OutputTarget::fail(const std::string& reason) {
    discard();
    throw cannotWrite(named(), reason);
}

} // namespace trazolin
