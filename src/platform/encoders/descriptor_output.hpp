#pragma once
// Bytes out to a file descriptor, whole, across short writes and interruptions.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace trazolin {

// 0 when every byte was written, else the errno of the failure.
int writeWhole(int descriptor, const std::uint8_t* bytes, std::size_t size);

// Small writes gathered into large ones; the first failure is kept and stops the rest.
class BufferedDescriptor {
public:
    explicit BufferedDescriptor(int descriptor) : descriptor_(descriptor) {}
    void append(const std::uint8_t* bytes, std::size_t size);
    void flush();
    // 0, or the errno of the first failed write.
    int error() const { return error_; }

private:
    int descriptor_;
    int error_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// The one-line reason of a failed write for `name`.
std::runtime_error writeFailure(const std::string& name, const std::string& reason);

} // namespace trazolin
