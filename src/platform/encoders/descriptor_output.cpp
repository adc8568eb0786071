#include "platform/encoders/descriptor_output.hpp"

#include <unistd.h>

#include <cerrno>

namespace trazolin {

int writeWhole(int descriptor, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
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
    if (buffer_.size() + size > chunk) flush();
    if (size >= chunk) {
        error_ = writeWhole(descriptor_, bytes, size);
        return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void BufferedDescriptor::flush() {
    if (error_ == 0 && !buffer_.empty()) error_ = writeWhole(descriptor_, buffer_.data(), buffer_.size());
    buffer_.clear();
}

std::runtime_error writeFailure(const std::string& name, const std::string& reason) {
    return std::runtime_error(name + ": cannot write it: " + reason);
}

} // namespace trazolin
