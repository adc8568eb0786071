#include "platform/sdl/display_loss.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace trazolin {
namespace {

// Instead of Xlib's report on standard error: the host says it in its own line.
int ignoreLostConnection(Display*) { return 0; }

void noteLostConnection(Display*, void* loss) { static_cast<DisplayLoss*>(loss)->markLost(); }

} // namespace

void DisplayLoss::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    watchConnection(info.info.x11.display);
}

void DisplayLoss::watchConnection(void* xDisplay) {
    auto* display = static_cast<Display*>(xDisplay);
    if (display == nullptr) return;
    const char* name = DisplayString(display);
    display_ = name != nullptr ? name : "";
    XSetIOErrorHandler(ignoreLostConnection);
    XSetIOErrorExitHandler(display, noteLostConnection, this);
}

} // namespace trazolin
