#pragma once
// A run played again, a step at a time, from the keys its polls returned. Every picture of a run
// follows from its settings and those keys alone, never from its timing, so the replay's
// pictures are the run's to the pixel, however fast or late it is driven.

#include <functional>
#include <memory>

#include "runtime/keyboard.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

class Replay {
public:
    virtual ~Replay() = default;
    // The picture after the steps run so far (after start-up, before any).
    virtual const DisplaySurface& surface() const = 0;
    // Runs the next step, whose poll returns `key` ("" for none).
    virtual void runStep(KeyString key) = 0;
};

// Makes a fresh replay of the run being recorded.
using ReplayMaker = std::function<std::unique_ptr<Replay>()>;

} // namespace trazolin
