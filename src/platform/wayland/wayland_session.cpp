/*
 * Reads the Wayland environment variables afresh on each call and words the result for the user.
 */
#include "platform/wayland/wayland_session.hpp"

#include <cstdlib>

namespace trazolin {
namespace {

// An empty variable counts as unset, so callers get either null or a name with at least one
// character.
const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

bool waylandSessionNamed() { return setting("WAYLAND_DISPLAY") != nullptr || setting("WAYLAND_SOCKET") != nullptr; }

std::string waylandDisplayName() {
    const char* name = setting("WAYLAND_DISPLAY");
    return name != nullptr ? name : "wayland-0";
}

std::string waylandConnectionRefusal() {
    // A connection handed in is used as it is, whatever else is set.
    if (setting("WAYLAND_SOCKET") != nullptr) return "cannot use the Wayland connection of WAYLAND_SOCKET";
    const std::string name = waylandDisplayName();
    std::string refusal = "cannot open Wayland display \"" + name + "\"";
    // The display name is never empty, so front() is valid. An absolute path needs no runtime
    // directory.
    if (name.front() != '/' && setting("XDG_RUNTIME_DIR") == nullptr) refusal += ": XDG_RUNTIME_DIR is not set";
    return refusal;
}

} // namespace trazolin
