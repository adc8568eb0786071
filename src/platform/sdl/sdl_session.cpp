#include "platform/sdl/sdl_session.hpp"

#include <SDL.h>

#include "platform/wayland/wayland_log.hpp"

namespace trazolin {

std::shared_ptr<SdlSession> SdlSession::acquire() {
    static std::weak_ptr<SdlSession> current;
    std::shared_ptr<SdlSession> session = current.lock();
    if (!session) {
        session.reset(new SdlSession());
        current = session;
    }
    return session;
}

SdlSession::SdlSession() {
    // The signals are the real-time host's own; SDL must not turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "trazolin");
    quietWaylandLog();
}

SdlSession::~SdlSession() {
    if (!abandoned_) SDL_Quit();
}

} // namespace trazolin
