#pragma once
// The real-time host's keyboard: what a user types into the screen, as keystrokes of a PC
// keyboard. The screen's servicing feeds it; the host takes what it gathered before each poll.

#include "runtime/keyboard.hpp"

namespace trazolin {

class KeySource {
public:
    virtual ~KeySource() = default;
    // The keystrokes typed since the last call, in the order typed.
    virtual void takeTyped(KeyboardQueue& queue) = 0;
    // Forgets everything typed so far, and any key press noted: the prompt answers only a key
    // pressed after it appears.
    virtual void discardTyped() = 0;
    // Whether a key (a modifier alone does not count) was pressed since the last discard.
    virtual bool keyPressed() const = 0;
};

} // namespace trazolin
