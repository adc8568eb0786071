#pragma once
// A Wayland client cannot know which monitor its user looks at; the compositor does. Asking for
// the full screen without naming an output lets it choose, as it chooses where windows open.

struct xdg_toplevel;

namespace trazolin {

// Asks the compositor to show the window full screen on the output it chooses.
void askFullscreenOnCompositorsOutput(xdg_toplevel* toplevel);

} // namespace trazolin
