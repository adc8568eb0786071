#pragma once
// Draws into an X window that another program made (a screen saver's, say) or into the root
// window, over an X connection of its own: SDL can neither follow such a window's size nor
// survive its destruction. The window is only drawn into: its size is followed, its cursor, its
// events for others and its life are left alone, and it is never destroyed. The picture is the
// raster scaled by the largest whole factor that fits, centred on black; below 640 × 480 (a
// preview pane) it is scaled down by sampling, each pixel taking the raster pixel under its
// centre.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/realtime/live_screen.hpp"
#include "platform/x11/display_loss.hpp"

namespace trazolin {

struct XWindowChoice {
    std::uint32_t id = 0;  // the X window; 0 for the root window

    std::string source = "--window-id";  // where the id came from, for the messages
};

class XWindowScreen final : public LiveScreen {
public:
    // Connects to the display and finds the window. Throws UsageError when the display holds no
    // such window; a display that cannot be reached is told by open().
    explicit XWindowScreen(XWindowChoice choice);
    ~XWindowScreen() override;
    XWindowScreen(const XWindowScreen&) = delete;
    XWindowScreen& operator=(const XWindowScreen&) = delete;

    // Starts drawing; the reason when the window cannot be drawn into (no display, a visual
    // other than true colour in 32-bit pixels).
    std::optional<std::string> open() override;
    bool isOpen() const override;
    Nanoseconds framePeriod() const override { return nanosecondsPerSecond / 60; }
    bool present(const DisplaySurface& surface, std::string_view caption) override;
    // Closed when the window was destroyed (or can no longer be drawn into).
    ScreenNews service() override;
    std::optional<std::string> lost() const override;
    // Stops drawing and lets the connection go; the window stays as it is. After a lost
    // connection nothing is said to it.
    void close() override;

private:
    bool gone() const;

    struct State;
    std::unique_ptr<State> state_;
    DisplayLoss displayLoss_;
};

} // namespace trazolin
