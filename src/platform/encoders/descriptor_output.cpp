/*
 * Pushes bytes out to a file descriptor in a loop that goes on until all are written, and on top
 * of it gathers small appends in a buffer of at most 64 KiB. Destruction does not write what is
 * still held, so the last append must be followed by a flush, and error() read after that.
 */
#include "platform/encoders/descriptor_output.hpp"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace trazolin {

int writeWhole(int descriptor, const std::uint8_t* bytes, std::size_t size, int endWait) {
    while (size > 0) {
        std::size_t piece = size;
        if (endWait >= 0) {
            // Once there is room, a pipe takes PIPE_BUF bytes without blocking.
            pollfd waits[2] = {{descriptor, POLLOUT, 0}, {endWait, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 && errno != EINTR) return errno;
            // Room to write is looked at before the end signal, so a reader that keeps taking
            // still gets the rest. An interrupted poll leaves both revents at 0, which leads to
            // another wait.
            if (waits[0].revents == 0) {
                if (waits[1].revents != 0) return endedWhileWaiting;
                continue;
            }
            piece = std::min<std::size_t>(size, PIPE_BUF);
        }
        const ssize_t written = ::write(descriptor, bytes, piece);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

void BufferedDescriptor::append(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t chunk = 1 << 16;
    if (error_ != 0) return;
    // Held bytes go out first, which keeps the order: with 65,000 held, 600 more would pass
    // 65,536.
    if (buffer_.size() + size > chunk) flush();
    if (size >= chunk) {
        error_ = writeWhole(descriptor_, bytes, size, endWait_);
        return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void BufferedDescriptor::flush() {
    if (error_ == 0 && !buffer_.empty()) error_ = writeWhole(descriptor_, buffer_.data(), buffer_.size(), endWait_);
    buffer_.clear();
}

std::string writeErrorReason(int error) {
    if (error == endedWhileWaiting) return "a signal came while its reader was taking nothing";
    return std::strerror(error);
}

std::runtime_error writeFailure(const std::string& name, const std::string& reason) {
    return std::runtime_error(name + ": cannot write it: " + reason);
}

} // namespace trazolin
