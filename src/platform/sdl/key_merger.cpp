/*
 * Holds back each press of a key that is no modifier until the next event shows whether SDL typed
 * text for it, then queues one keystroke with that text or without it.
 */
#include "platform/sdl/key_merger.hpp"

#include "platform/sdl/sdl_keys.hpp"

namespace trazolin {
namespace {

void push(std::optional<Keystroke> keystroke, KeyboardQueue& queue) {
    if (keystroke) queue.push(*keystroke);
}

} // namespace

void KeyMerger::take(const SDL_Event& event, KeyboardQueue& queue) {
    if (event.type == SDL_TEXTINPUT) {
        if (pending_) {
            const SDL_Keysym key = *pending_;
            pending_.reset();
            push(keystrokeFor({key.scancode, key.sym, key.mod, event.text.text}), queue);
            return;
        }
        // Text with no press before it (an input method's commit): each character on its own.
        Utf8Reader reader(event.text.text);
        while (const std::optional<char32_t> character = reader.next()) {
            push(keystrokeForText(*character), queue);
        }
        return;
    }
    // Any event but text ends the wait, even a release, so an earlier press is queued before a new
    // one takes its place.
    flush(queue);
    if (event.type == SDL_KEYDOWN && !isModifierKey(event.key.keysym.scancode)) {
        pending_ = event.key.keysym;
    }
}

void KeyMerger::flush(KeyboardQueue& queue) {
    if (!pending_) return;
    const SDL_Keysym key = *pending_;
    pending_.reset();
    push(keystrokeFor({key.scancode, key.sym, key.mod, {}}), queue);
}

} // namespace trazolin
