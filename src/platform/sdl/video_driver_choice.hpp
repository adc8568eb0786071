#pragma once
// Which window system the desktop's window is made on, and how its absence is told. A user's
// SDL_VIDEODRIVER decides; without it a Wayland session gets a native Wayland window (with X11
// after it when DISPLAY is set too), anything else X11 (and the console's display after it).

#include <string>
#include <string_view>

namespace trazolin {

enum class WindowSystem { x11, wayland, other };

// The window system the desktop's window will be made on.
WindowSystem desktopWindowSystem();
// Sets SDL's video driver to the desktop's choice, unless the user made one: SDL's own order
// would prefer XWayland, and its probe for drivers that are not there only prints noise.
void chooseVideoDriver();
// Whether SDL_VIDEODRIVER names `driver` (it may list several, separated by commas).
bool videoDriverAskedFor(std::string_view driver);
// Why no display could be opened, said as the user would check it: SDL's own reasons list the
// drivers it tried. `driversError` is SDL's, for a driver of the user's that is neither X11 nor
// Wayland.
std::string missingScreenReason(std::string_view driversError);

} // namespace trazolin
