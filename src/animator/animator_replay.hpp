#pragma once
// The animator's replay of a run: its own run-time, on a virtual clock that no wait holds up.

#include <memory>

#include "runtime/replay.hpp"
#include "runtime/runtime.hpp"

namespace trazolin {

// A replay of the run with `settings` (its seed and start-up tones count; its pace, step limit
// and key source do not, since the replay is handed its keys and driven step by step).
std::unique_ptr<Replay> makeAnimatorReplay(const RunSettings& settings);

} // namespace trazolin
