#pragma once
// A screen of the real-time host: somewhere the run's picture is shown as it goes (a window of
// our own, the whole screen, another program's window). The real-time host decides when a frame
// is shown and when the screen is serviced; the screen only does what it is asked.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/clock.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

// What servicing a screen found.
struct ScreenNews {
    bool showAgain = false;  // resized or uncovered: the picture must be shown again at once
    bool closed = false;     // closed by the user, or destroyed by its owner
};

class LiveScreen {
public:
    virtual ~LiveScreen() = default;

    // Takes the screen; the reason when there is none that can show anything.
    virtual std::optional<std::string> open() = 0;
    virtual bool isOpen() const = 0;
    // The time between two frames: the screen's refresh period, at most 1/30 s.
    virtual Nanoseconds framePeriod() const = 0;
    // Shows the surface as it stands, sending only what changed since the last frame, with
    // `caption` (when not empty) drawn over it after scaling. True when the picture changed;
    // a caption that changed alone is sent too, but is no frame.
    virtual bool present(const DisplaySurface& surface, std::string_view caption) = 0;
    // Takes the screen's events (the keys among them go to its key source, if it has one).
    virtual ScreenNews service() = 0;
    // When the display itself went away (its server ended): the line that says so. Nothing is
    // sent to a lost display again.
    virtual std::optional<std::string> lost() const { return std::nullopt; }
    // Gives the screen back as it was found (a lost display is let go without a word).
    virtual void close() = 0;
};

} // namespace trazolin
