/*
 * Looks for a sign of life from the X server: DISPLAY is parsed into an address, a non-blocking
 * socket is connected to it, a connection setup is sent and the answer is polled for. The polls
 * share one deadline, set in probe(). A WaitEnd handed down by reference brings back why waiting
 * stopped; it starts as ready, and only a wait cut short leads to a complaint, so a refused
 * connection gives none. silentXServer() keeps the first result.
 */
#include "platform/x11/x_server_probe.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/process/interruptible_wait.hpp"

namespace trazolin {
namespace {

using Clock = std::chrono::steady_clock;

// An X server answers its setup at once; one busy for this long is as good as gone.
constexpr std::chrono::seconds longestSilence{5};
constexpr int firstTcpPort = 6000;

// Where DISPLAY leads, as Xlib (through xcb) reads it: "[protocol/][host]:N[.S]".
struct Address {
    bool local = false;        // the unix socket of display N (abstract first, as xcb tries)
    std::string socketPath;    // a DISPLAY that starts with "/" names its socket itself
    std::string host;          // TCP, port 6000 + N
    int number = 0;
};

// For example "[::1]:0.1" gives host "::1" and number 0, and "tcp/box:2" gives host "box" and
// number 2, thus port 6002. Nothing is returned for a name not understood.
std::optional<Address> addressOf(std::string_view display) {
    // The last colon, since an IPv6 host has colons of its own.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos || colon + 1 >= display.size()) return std::nullopt;
    std::string_view host = display.substr(0, colon);
    std::string_view digits = display.substr(colon + 1);
    digits = digits.substr(0, digits.find('.'));
    // Five digits at most also keep the sum below within an int.
    if (digits.empty() || digits.size() > 5 || host.ends_with(':')) return std::nullopt;  // DECnet "host::N"
    Address address;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        address.number = address.number * 10 + (c - '0');
    }
    std::string_view protocol;
    // A slash at the very start begins a socket path, not a protocol.
    if (const std::size_t slash = host.find('/'); slash != std::string_view::npos && host.front() != '/') {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    if (host.starts_with('/')) {
        address.socketPath = std::string(host);
    } else if (protocol == "unix" || (protocol.empty() && (host.empty() || host == "unix"))) {
        // ":0", "unix:0" and "unix/:0" all come here; a host after "unix/" is ignored.
        address.local = true;
    } else if (protocol.empty() || protocol == "tcp" || protocol == "inet" || protocol == "inet6") {
        // The brackets only set an IPv6 address apart from the display number; getaddrinfo takes
        // it without them.
        if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
        address.host = std::string(host);
    } else {
        return std::nullopt;
    }
    return address;
}

// Never below 0, because poll takes a negative time as no limit.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A connected socket, or -1 when nothing takes the connection; `waitEnd` tells why a connection
// still under way was given up.
int connectTo(const sockaddr* to, socklen_t length, int family, Clock::time_point deadline, WaitEnd& waitEnd) {
    // Non-blocking, so that a slow connection is waited for in a poll, which the deadline or a
    // signal can end, and not inside connect.
    const int socket = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    if (::connect(socket, to, length) == 0) return socket;
    // On any other error `waitEnd` stays as it was: the connection failed without a wait.
    if (errno == EINPROGRESS) {
        waitEnd = waitForDescriptor(socket, POLLOUT, millisecondsLeft(deadline));
        int error = 0;
        socklen_t size = sizeof error;
        // A socket also becomes writable when its connection fails; SO_ERROR tells the two apart.
        if (waitEnd == WaitEnd::ready && ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            return socket;
        }
    }
    ::close(socket);
    return -1;
}

int connectLocal(const std::string& path, bool abstract, Clock::time_point deadline, WaitEnd& waitEnd) {
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    const std::size_t skip = abstract ? 1 : 0;
    // Leaves room for one byte beside the path: the leading NUL of an abstract name or the closing
    // NUL of a file's. Both come from the zeroed `to`.
    if (path.size() + skip >= sizeof to.sun_path) return -1;
    std::memcpy(to.sun_path + skip, path.data(), path.size());
    // An abstract name is as long as the length says, so a closing NUL would become part of it.
    // "/tmp/.X11-unix/X0" has 17 characters and counts 18 bytes after the offset either way: 1 +
    // 17, or 17 + 1.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + skip + path.size() + (abstract ? 0 : 1));
    return connectTo(reinterpret_cast<const sockaddr*>(&to), length, AF_UNIX, deadline, waitEnd);
}

int connectTcp(const Address& address, Clock::time_point deadline, WaitEnd& waitEnd) {
    // The family stays unspecified, so both IPv4 and IPv6 addresses may be found.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(firstTcpPort + address.number);
    if (::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int socket = -1;
    // A refused address leads to the next one, but a wait ended by time or signal ends the search:
    // the deadline is shared.
    for (const addrinfo* at = found; at != nullptr && socket < 0 && waitEnd == WaitEnd::ready; at = at->ai_next) {
        socket = connectTo(at->ai_addr, at->ai_addrlen, at->ai_family, deadline, waitEnd);
    }
    ::freeaddrinfo(found);
    return socket;
}

int connectToServer(const Address& address, Clock::time_point deadline, WaitEnd& waitEnd) {
    if (!address.socketPath.empty()) return connectLocal(address.socketPath, false, deadline, waitEnd);
    if (!address.local) return connectTcp(address, deadline, waitEnd);
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(address.number);
    const int socket = connectLocal(path, true, deadline, waitEnd);
    return socket >= 0 ? socket : connectLocal(path, false, deadline, waitEnd);
}

// The connection setup without authorisation: any answer at all, even a refusal, shows the
// server is there. Byte order, a pad, protocol 11.0, no authorisation name or data, a pad.
std::vector<unsigned char> connectionSetup() {
    const std::uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    std::vector<unsigned char> setup(12, 0);
    // Tells the server how to read the numbers that follow, so the version can be copied in as it
    // lies in memory.
    setup[0] = first == 1 ? 'l' : 'B';
    const std::uint16_t major = 11;
    std::memcpy(&setup[2], &major, sizeof major);
    return setup;
}

std::optional<std::string> probe() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return std::nullopt;
    const std::optional<Address> address = addressOf(display);
    if (!address) return std::nullopt;
    const Clock::time_point deadline = Clock::now() + longestSilence;
    // Stays ready when nothing takes the connection, which leaves the report to Xlib.
    WaitEnd waitEnd = WaitEnd::ready;
    const int socket = connectToServer(*address, deadline, waitEnd);
    if (socket >= 0) {
        const std::vector<unsigned char> setup = connectionSetup();
        // MSG_NOSIGNAL turns a connection already shut into a failed send; without it SIGPIPE
        // could end the process.
        const bool sent = ::send(socket, setup.data(), setup.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(setup.size());
        // A server that shuts the connection answers too: Xlib then says why.
        waitEnd = sent ? waitForDescriptor(socket, POLLIN, millisecondsLeft(deadline)) : WaitEnd::ready;
        ::close(socket);
    }
    const std::string named = std::string("the X server of display \"") + display + "\"";
    switch (waitEnd) {
        case WaitEnd::ready:
            return std::nullopt;
        case WaitEnd::signalled:
            return named + " had not answered when a signal came";
        case WaitEnd::timedOut:
            break;
    }
    return named + " did not answer in " + std::to_string(longestSilence.count()) + " s";
}

} // namespace

std::optional<std::string> silentXServer() {
    // Initialised once, even with several threads calling. A later change of DISPLAY is not
    // noticed, and an answer cut short by a signal is kept as well.
    static const std::optional<std::string> answer = probe();
    return answer;
}

} // namespace trazolin
