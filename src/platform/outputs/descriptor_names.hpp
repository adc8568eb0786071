#pragma once
// Names that stand for a descriptor the program already holds: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N and this process's own /proc/PID/fd/N, and links to
// any of them. Such a name is written through that descriptor, never opened again by name: a
// reopen would start at another offset, refuse a socket, or turn a descriptor open for reading
// into one open for writing.

#include <optional>
#include <string>

namespace trazolin {

// The descriptor `path` stands for, if it names one of this process's.
std::optional<int> descriptorNamed(const std::string& path);

} // namespace trazolin
