#pragma once
// Draws into an X window that another program made (a screen saver's, say) or into the root
// window, over an X connection of its own: SDL can neither follow such a window's size nor
// survive its destruction. The window is only drawn into: its size is followed, its cursor, its
// events for others and its life are left alone, and it is never destroyed. The picture is the
// raster scaled by the largest whole factor that fits, centred on black; below 640 × 480 (a
// preview pane) it is scaled down by sampling, each pixel taking the raster pixel under its
// centre.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/clock.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

struct ForeignWindowChoice {
    std::uint32_t id = 0;  // the X window; 0 for the root window

    std::string source = "--window-id";  // where the id came from, for the messages
};

class ForeignWindow {
public:
    // Connects to the display and finds the window. Throws UsageError when the display holds no
    // such window; a display that cannot be reached is told by open().
    explicit ForeignWindow(ForeignWindowChoice choice);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // Starts drawing; the reason when the window cannot be drawn into (no display, a visual
    // other than true colour in 32-bit pixels).
    std::optional<std::string> open();
    bool isOpen() const;
    Nanoseconds framePeriod() const { return nanosecondsPerSecond / 60; }
    // The X connection (an Xlib Display), for the watch on its loss.
    void* connection() const;

    // Takes the window's events; true when it must be shown again (its size changed, or it was
    // uncovered).
    bool service();
    // Whether the window was destroyed (or can no longer be drawn into).
    bool gone() const;
    // Shows the surface, sending only what changed since the last frame; false, showing
    // nothing, when nothing did.
    bool present(const DisplaySurface& surface);
    // Stops drawing and lets the connection go; the window stays as it is. After a lost
    // connection nothing is said to it.
    void close(bool connectionLost = false);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace trazolin
