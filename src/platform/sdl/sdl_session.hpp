#pragma once
// SDL for the desktop's pieces that use it (the window, the sound device): set up once with the
// hints every piece needs, and let go when the last piece is done with it.

#include <memory>

namespace trazolin {

class SdlSession {
public:
    // The one session, made at the first call.
    static std::shared_ptr<SdlSession> acquire();
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;

    // The display went away: SDL would only meet the dead connection at its end, and Xlib then
    // ends the process, so SDL is left as it stands.
    void abandon() { abandoned_ = true; }

private:
    SdlSession();
    bool abandoned_ = false;
};

} // namespace trazolin
