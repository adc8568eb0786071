/*
 * Forwards a full screen request with a null output, and does nothing without a toplevel.
 */
#include "platform/wayland/compositor_fullscreen.hpp"

#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

namespace trazolin {

void askFullscreenOnCompositorsOutput(xdg_toplevel* toplevel) {
    if (toplevel != nullptr) xdg_toplevel_set_fullscreen(toplevel, nullptr);
}

} // namespace trazolin
