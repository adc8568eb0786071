#pragma once
// Pairs each SDL key press with the text SDL types for it right after, so that one press (or
// repeat) becomes at most one keystroke.

#include <SDL_events.h>

#include <optional>

#include "runtime/keyboard.hpp"

namespace trazolin {

class KeyMerger {
public:
    // Takes one event; the keystrokes it completes join `queue` in the order typed.
    void take(const SDL_Event& event, KeyboardQueue& queue);
    // The end of a batch of events: a press still waiting for its text types without it.
    void flush(KeyboardQueue& queue);
    // Forgets a press still waiting.
    void discard() { pending_.reset(); }

private:
    std::optional<SDL_Keysym> pending_;
};

} // namespace trazolin
