// The desktop's library: its one entry makes the desktop host. It holds the desktop's own code and
// SDL; everything else it uses is the program's, so that both share one copy of it.

#include <type_traits>

#include "platform/process/desktop_loader.hpp"
#include "platform/sdl/desktop_host.hpp"

extern "C" trazolin::Host* trazolinMakeDesktopHost(const trazolin::Options& options) {
    return trazolin::makeDesktopHost(options).release();
}

static_assert(std::is_same_v<decltype(&trazolinMakeDesktopHost), trazolin::DesktopHostMaker>);
