#pragma once
// Whether the X server that DISPLAY names answers. A server that takes the connection and never
// answers would hold Xlib's connect (and so SDL's) forever, deaf to every signal: the desktop
// asks here first, and this waits in a poll that ends after a few seconds or on an ending signal.

#include <optional>
#include <string>

namespace trazolin {

// The reason there is no display when DISPLAY's X server takes the connection but does not
// answer its connection setup in time (or before an ending signal came); nothing when it
// answers, when DISPLAY is not set or not understood, or when nothing takes the connection
// (Xlib then says why, at once). The first call asks the server; later ones give its answer.
std::optional<std::string> silentXServer();

} // namespace trazolin
