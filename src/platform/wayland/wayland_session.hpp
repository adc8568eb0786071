#pragma once
// Which Wayland compositor the environment names, and how to say so: the connection itself is
// made by SDL, with libwayland's rules (WAYLAND_SOCKET, else WAYLAND_DISPLAY, a name in
// XDG_RUNTIME_DIR or a path).

#include <string>

namespace trazolin {

// Whether the environment names a compositor (WAYLAND_DISPLAY or WAYLAND_SOCKET, not empty).
bool waylandSessionNamed();
// The compositor as its user knows it: WAYLAND_DISPLAY, or libwayland's own default.
std::string waylandDisplayName();
// Why no connection to it was made, as the user would check it.
std::string waylandConnectionRefusal();

} // namespace trazolin
