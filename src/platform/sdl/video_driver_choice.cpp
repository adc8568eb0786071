/*
 * Turns SDL_VIDEODRIVER, DISPLAY and the Wayland session test into a driver order for SDL and a
 * reason when no screen opens. Nothing is cached: the environment is read again on each call. A
 * list from the user outranks the session test, and only its first name decides the window system
 * and the reason told. SDL reads the hint when its video starts, so chooseVideoDriver must run
 * before that.
 */
#include "platform/sdl/video_driver_choice.hpp"

#include <SDL_hints.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/wayland/wayland_session.hpp"

namespace trazolin {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A variable set to nothing counts as unset, so callers need only test for null. The pointer leads
// into the environment itself and is not a copy.
const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The user's list of drivers, which SDL tries in order; empty when none was given.
std::string_view askedDrivers() {
    const char* names = setting("SDL_VIDEODRIVER");
    return names != nullptr ? names : "";
}

std::string xRefusal() {
    if (const char* display = setting("DISPLAY")) return std::string("cannot open display \"") + display + "\"";
    return "DISPLAY is not set";
}

} // namespace

WindowSystem desktopWindowSystem() {
    if (!askedDrivers().empty()) {
        // Without a comma, find gives npos and substr takes the whole list; "wayland,x11" gives
        // "wayland".
        const std::string_view first = askedDrivers().substr(0, askedDrivers().find(','));
        if (sameName(first, "wayland")) return WindowSystem::wayland;
        if (sameName(first, "x11")) return WindowSystem::x11;
        return WindowSystem::other;
    }
    return waylandSessionNamed() ? WindowSystem::wayland : WindowSystem::x11;
}

void chooseVideoDriver() {
    if (!askedDrivers().empty()) return;
    if (!waylandSessionNamed()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    } else {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, setting("DISPLAY") != nullptr ? "wayland,x11" : "wayland");
    }
}

bool videoDriverAskedFor(std::string_view driver) {
    std::string_view names = askedDrivers();
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        if (sameName(names.substr(0, comma), driver)) return true;
        // Stopping here matters: npos + 1 wraps to 0, which would remove nothing and loop forever.
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    return false;
}

std::string missingScreenReason(std::string_view driversError) {
    if (!askedDrivers().empty()) {
        switch (desktopWindowSystem()) {
            case WindowSystem::wayland: return waylandConnectionRefusal();
            case WindowSystem::x11: return xRefusal();
            case WindowSystem::other: return std::string(driversError);
        }
    }
    if (!waylandSessionNamed()) return xRefusal();
    // X11 was tried after Wayland.
    if (const char* display = setting("DISPLAY")) {
        return waylandConnectionRefusal() + ", nor display \"" + display + "\"";
    }
    return waylandConnectionRefusal();
}

} // namespace trazolin
