#pragma once
// Bytes out to a file descriptor, whole, across short writes and interruptions. A reader that
// takes nothing (a stalled pipe) is waited for only until an ending signal comes: `endWait`,
// when there is one, turns readable then.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace trazolin {

// What writeWhole gives when an ending signal came while its reader was taking nothing.
inline constexpr int endedWhileWaiting = ECANCELED;

// 0 when every byte was written, else the errno of the failure (endedWhileWaiting).
int writeWhole(int descriptor, const std::uint8_t* bytes, std::size_t size, int endWait = -1);
// The reason, in words, of what writeWhole gave.
std::string writeErrorReason(int error);

// Small writes gathered into large ones; the first failure is kept and stops the rest.
class BufferedDescriptor {
public:
    explicit BufferedDescriptor(int descriptor, int endWait = -1) : descriptor_(descriptor), endWait_(endWait) {}
    void append(const std::uint8_t* bytes, std::size_t size);
    void flush();
    // 0, or the errno of the first failed write.
    int error() const { return error_; }

private:
    int descriptor_;
    int endWait_;
    int error_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// The one-line reason of a failed write for `name`.
std::runtime_error writeFailure(const std::string& name, const std::string& reason);

} // namespace trazolin
