// The desktop's library: its one entry makes the desktop's host, the real-time host with the
// screen the options ask for. It holds the desktop's own code and SDL; everything else it uses
// is the program's, so that both share one copy of it.

#include <memory>
#include <string>
#include <type_traits>

#include "platform/options/usage_error.hpp"
#include "platform/process/desktop_loader.hpp"
#include "platform/process/standard_streams.hpp"
#include "platform/realtime/realtime_host.hpp"
#include "platform/sdl/sdl_sound_device.hpp"
#include "platform/sdl/sdl_window_screen.hpp"
#include "platform/sdl/video_driver_choice.hpp"
#include "platform/x11/x_window_screen.hpp"

namespace trazolin {
namespace {

// Where the options ask to draw into another program's window, as the user gave it.
const char* anotherWindowSource(const Options& options) {
    if (options.root) return "--root";
    return options.windowIdFromSaver ? "XSCREENSAVER_WINDOW" : "--window-id";
}

std::unique_ptr<Host> makeDesktopHost(const Options& options) {
    const bool inAnotherWindow = options.drawsInAnotherWindow();
    RealtimeSettings settings;
    settings.showStats = options.stats;
    settings.unpaced = options.pace == 0;
    // With redirected standard input (or another program's window, which gives no keys) and
    // no key script nothing reads the keyboard queue, so a typed Ctrl+C would never be seen.
    settings.interruptEnds = !options.keysFile && (!standardInputIsConsole() || inAnotherWindow);
    settings.inAnotherWindow = inAnotherWindow;
    settings.showFrameRate = options.showFrameRate;
    auto sound = std::make_unique<SdlSoundDevice>();
    if (inAnotherWindow) {
        // A Wayland compositor lends no program another's window, nor a root window to draw on.
        if (desktopWindowSystem() == WindowSystem::wayland) {
            throw UsageError(std::string(anotherWindowSource(options)) +
                             " works on X11 only, and the desktop is on Wayland here; SDL_VIDEODRIVER=x11 chooses X11");
        }
        const XWindowChoice window{options.windowId, options.windowIdFromSaver ? "XSCREENSAVER_WINDOW" : "--window-id"};
        return std::make_unique<RealtimeHost>(settings, std::make_unique<XWindowScreen>(window), std::move(sound),
                                              nullptr);
    }
    auto screen = std::make_unique<SdlWindowScreen>(DisplayChoice{options.window, options.scale, options.screen});
    KeySource& keys = screen->keys();
    return std::make_unique<RealtimeHost>(settings, std::move(screen), std::move(sound), &keys);
}

} // namespace
} // namespace trazolin

extern "C" trazolin::Host* trazolinMakeDesktopHost(const trazolin::Options& options) {
    return trazolin::makeDesktopHost(options).release();
}

static_assert(std::is_same_v<decltype(&trazolinMakeDesktopHost), trazolin::DesktopHostMaker>);
