/*
 * Holds the keystrokes merged from SDL events until the caller takes or discards them.
 */
#include "platform/sdl/sdl_key_source.hpp"

#include "platform/sdl/sdl_keys.hpp"

namespace trazolin {

void SdlKeySource::take(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0 && !isModifierKey(event.key.keysym.scancode)) {
        // Outlasts takeTyped; only discardTyped clears it.
        pressed_ = true;
    }
    merger_.take(event, typed_);
}

void SdlKeySource::takeTyped(KeyboardQueue& queue) {
    while (const auto entry = typed_.pop()) queue.push(entry->keystroke);
}

void SdlKeySource::discardTyped() {
    typed_.clear();
    // A press still waiting would otherwise type after the discard.
    merger_.discard();
    pressed_ = false;
}

} // namespace trazolin
