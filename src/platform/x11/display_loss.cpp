#include "platform/x11/display_loss.hpp"

#include <X11/Xlib.h>

namespace trazolin {
namespace {

// Instead of Xlib's report on standard error: the host says it in its own line.
int ignoreLostConnection(Display*) { return 0; }

void noteLostConnection(Display*, void* loss) { static_cast<DisplayLoss*>(loss)->markLost(); }

} // namespace

void DisplayLoss::watchConnection(void* xDisplay) {
    auto* display = static_cast<Display*>(xDisplay);
    if (display == nullptr) return;
    const char* name = DisplayString(display);
    display_ = name != nullptr ? name : "";
    XSetIOErrorHandler(ignoreLostConnection);
    XSetIOErrorExitHandler(display, noteLostConnection, this);
}

} // namespace trazolin
