// An X server that takes the connection and never answers, played by a socket of the test's own
// that listens and never reads: the desktop gives up on it after a few seconds with one line, as
// for any display it cannot have, and an ending signal ends the wait sooner. Xlib alone would
// wait for the server's answer for ever, deaf to every signal.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.hpp"

#ifdef TRAZOLIN_TEST_DESKTOP

namespace trazolin {
namespace {

using test::MeasuredResult;
using test::ProcessSpec;

// A listening socket that never accepts: connections wait in its queue, and nothing answers.
class SilentServer {
public:
    enum class Kind { local, tcp };

    explicit SilentServer(Kind kind) {
        // Display numbers far above any a machine runs, until one is free.
        for (int number = 300; number < 1000 && socket_ < 0; ++number) {
            socket_ = kind == Kind::local ? listenLocal(number) : listenTcp(number);
            if (socket_ >= 0) display_ = (kind == Kind::local ? ":" : "127.0.0.1:") + std::to_string(number);
        }
    }
    ~SilentServer() {
        if (socket_ >= 0) ::close(socket_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    const std::string& display() const { return display_; }

private:
    // The abstract name Xlib tries first: no file is made.
    static int listenLocal(int number) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        return listening(s, reinterpret_cast<const sockaddr*>(&address), length);
    }
    static int listenTcp(int number) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return listening(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    static int listening(int s, const sockaddr* address, socklen_t length) {
        if (s >= 0 && ::bind(s, address, length) == 0 && ::listen(s, 16) == 0) return s;
        if (s >= 0) ::close(s);
        return -1;
    }

    int socket_ = -1;
    std::string display_;
};

// DISPLAY for the child alone: the runner hands the child this process's environment.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& display) { ::setenv("DISPLAY", display.c_str(), 1); }
    ~DisplayVariable() { ::unsetenv("DISPLAY"); }
};

ProcessSpec desktopRun(std::vector<std::string> arguments) {
    ProcessSpec spec;
    spec.arguments = std::move(arguments);
    spec.unsetVariables = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"};
    spec.timeoutSeconds = 30;  // Xlib's own wait would last for ever
    return spec;
}

struct SilentCase {
    const char* name;
    SilentServer::Kind kind;
    std::vector<std::string> arguments;
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class SilentDisplay : public testing::TestWithParam<SilentCase> {};

TEST_P(SilentDisplay, IsNoDisplayAfterAFewSeconds) {
    const SilentServer server(GetParam().kind);
    ASSERT_FALSE(server.display().empty()) << "no display number was free";
    const DisplayVariable display(server.display());
    const MeasuredResult result = test::runMeasured(desktopRun(GetParam().arguments));
    EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "trazolin: no display: the X server of display \"" + server.display() +
                                        "\" did not answer in 5 s\n");
    EXPECT_NE(result.standardOutput.find("TRAZOLIN"), std::string::npos) << "no run-time error report";
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, SilentDisplay,
    testing::Values(SilentCase{"localWindow", SilentServer::Kind::local, {"--window", "--steps", "5"}},
                    SilentCase{"tcpWindow", SilentServer::Kind::tcp, {"--window", "--steps", "5"}},
                    SilentCase{"anotherProgramsWindow", SilentServer::Kind::local, {"--window-id", "0x400001"}}),
    [](const testing::TestParamInfo<SilentCase>& info) { return info.param.name; });

TEST(SilentDisplay, WaitsOnlyUntilASignal) {
    const SilentServer server(SilentServer::Kind::local);
    ASSERT_FALSE(server.display().empty()) << "no display number was free";
    const DisplayVariable display(server.display());
    ProcessSpec spec = desktopRun({"--window", "--steps", "5"});
    spec.whileInputOpen = [](int pid) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(pid, SIGTERM);
    };
    const MeasuredResult result = test::runMeasured(spec);
    EXPECT_EQ(result.signal, SIGTERM) << strsignal(result.signal);
    EXPECT_EQ(result.standardError, "trazolin: no display: the X server of display \"" + server.display() +
                                        "\" had not answered when a signal came\n");
}

} // namespace
} // namespace trazolin

#endif
