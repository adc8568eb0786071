#pragma once
// The recorder a command line asks for: its --keys script read and checked, every output it
// names made and checked (no two naming one file), and what its outputs write straight through
// opened (a FIFO's reader waited for), before anything runs. Here a new output is added to the
// command line's recorder.

#include <memory>

#include "platform/options/options.hpp"
#include "platform/recording/recorder.hpp"
#include "runtime/replay.hpp"

namespace trazolin {

// Throws UsageError for a value no run may take, KeyScriptError for a faulty key script,
// StartFailure for a file this user may not write or a wait that a signal ended, and
// std::runtime_error for a file that cannot be used. `makeReplay` replays the run for --record.
std::unique_ptr<Recorder> makeRecorder(Host& host, const Options& options, ReplayMaker makeReplay = {});

} // namespace trazolin
