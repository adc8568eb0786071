#include "platform/sdl/sdl_window_screen.hpp"

#include <SDL.h>

#include "platform/sdl/video_driver_choice.hpp"
#include "platform/x11/x_server_probe.hpp"

namespace trazolin {

std::optional<std::string> SdlWindowScreen::open() {
    // An X server that never answers would hold SDL's connect forever, deaf to every signal.
    if (desktopWindowSystem() == WindowSystem::x11) {
        if (auto silent = silentXServer()) return silent;
    }
    if (auto refusal = presenter_.open(choice_)) return refusal;
    displayLoss_.watchConnection(presenter_.xConnection());
    SDL_StartTextInput();
    return std::nullopt;
}

ScreenNews SdlWindowScreen::service() {
    ScreenNews news;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                news.closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) news.closed = true;
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    presenter_.resized();
                    news.showAgain = true;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            case SDL_TEXTINPUT:
                keys_.take(event);
                break;
            default:
                break;
        }
    }
    // Text comes in the same batch as its key press; a press still waiting has none.
    keys_.endOfBatch();
    if (presenter_.compositorAsksForFrame()) news.showAgain = true;
    // SDL tells a broken Wayland connection as a quit; it is a lost display all the same.
    if (!compositorFailure_) compositorFailure_ = presenter_.compositorFailure();
    return news;
}

std::optional<std::string> SdlWindowScreen::lost() const {
    if (compositorFailure_) return "display lost: " + *compositorFailure_;
    if (!displayLoss_.happened()) return std::nullopt;
    return "display lost: " + displayLoss_.display() + " is gone";
}

void SdlWindowScreen::close() {
    // Only a lost X display is left as it stands: on a dead Wayland connection each request
    // fails at once, so the window is let go in order.
    if (displayLoss_.happened()) {
        presenter_.abandon();
        session_->abandon();
    } else {
        presenter_.close();
    }
}

} // namespace trazolin
