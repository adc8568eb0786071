#pragma once
// The keys typed into the SDL window: each press (or repeat) with the text SDL types for it,
// as at most one keystroke.

#include <SDL_events.h>

#include "platform/realtime/key_source.hpp"
#include "platform/sdl/key_merger.hpp"
#include "runtime/keyboard.hpp"

namespace trazolin {

class SdlKeySource final : public KeySource {
public:
    // One of the window's key or text events.
    void take(const SDL_Event& event);
    // The end of a batch of events: a press still waiting for its text types without it.
    void endOfBatch() { merger_.flush(typed_); }

    void takeTyped(KeyboardQueue& queue) override;
    void discardTyped() override;
    bool keyPressed() const override { return pressed_; }

private:
    KeyMerger merger_;
    KeyboardQueue typed_;  // what the keyboard typed since the last poll
    bool pressed_ = false;
};

} // namespace trazolin
