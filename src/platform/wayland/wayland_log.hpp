#pragma once
// libwayland writes its complaints straight to standard error ("error: XDG_RUNTIME_DIR is
// invalid or not set in the environment."), SDL's connection among them: the program says what
// failed in a line of its own instead.

namespace trazolin {

// From here on, libwayland's messages go nowhere. Harmless without a Wayland session.
void quietWaylandLog();

} // namespace trazolin
