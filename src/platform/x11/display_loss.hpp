#pragma once
// Notices when the X server goes away under the window. Xlib's default answer to a lost
// connection is to end the process on the spot, outputs unwritten; here the loss is only noted,
// Xlib's calls on the dead connection return at once, and the run ends in order as it does for a
// closed window, with every output kept.

#include <atomic>
#include <string>

namespace trazolin {

class DisplayLoss {
public:
    // Watches an X connection (an Xlib Display); harmless for null, a window that is not X's.
    void watchConnection(void* xDisplay);
    bool happened() const { return lost_.load(); }
    // The display that went, as its connection names it.
    const std::string& display() const { return display_; }

    // Xlib's handler of a lost connection calls this.
    void markLost() { lost_.store(true); }

private:
    std::atomic<bool> lost_{false};
    std::string display_;
};

} // namespace trazolin
