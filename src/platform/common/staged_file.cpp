#include "platform/common/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace trazolin {
namespace {

std::runtime_error writeError(const std::string& path, const std::string& reason) {
    return std::runtime_error("cannot write " + path + ": " + reason);
}

// A hidden name in the destination's directory (so that the rename stays within one file
// system), unique within the process; the process id keeps two runs apart.
std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path target(path);
    std::string name = ".";
    name.append(target.filename().string()).append(".tmp-").append(std::to_string(getpid()));
    name.append("-").append(std::to_string(counter++));
    return (target.parent_path() / name).string();
}

} // namespace

StagedFile::StagedFile(std::string path) : path_(std::move(path)) {
    std::error_code ignored;
    // Caught now rather than by the rename at the very end of the run.
    if (std::filesystem::is_directory(path_, ignored)) throw writeError(path_, "it is a directory");
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0; ++attempt) {
        temporaryPath_ = temporaryName(path_);
        // 0666 so that the finished file gets the permissions the umask gives any new file.
        descriptor = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && (errno != EEXIST || attempt == 100)) {
            throw writeError(path_, std::strerror(errno));
        }
    }
    stream_ = ::fdopen(descriptor, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(temporaryPath_.c_str());
        throw writeError(path_, std::strerror(error));
    }
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::commit() {
    if (stream_ == nullptr) throw std::logic_error("the file " + path_ + " is already closed");
    std::FILE* stream = stream_;
    stream_ = nullptr;
    int error = 0;
    errno = 0;  // a write that failed earlier has left only the stream's error flag
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0) error = errno != 0 ? errno : EIO;
    if (std::fclose(stream) != 0 && error == 0) error = errno;
    if (error != 0) failAfterRemoving(error);
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) failAfterRemoving(errno);
}

void StagedFile::discard() {
    if (stream_ == nullptr) return;
    std::fclose(stream_);
    stream_ = nullptr;
    ::unlink(temporaryPath_.c_str());
}

void StagedFile::failAfterRemoving(int error) {
    ::unlink(temporaryPath_.c_str());
    throw writeError(path_, std::strerror(error));
}

} // namespace trazolin
