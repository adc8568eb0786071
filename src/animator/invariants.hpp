#pragma once
// What must hold of PatternState between any two steps, whatever keys were pressed: a check
// for tests and fuzzers that drive the animator.

#include <optional>
#include <string>

#include "animator/pattern_state.hpp"

namespace trazolin {

// The first invariant the state breaks, said in words; nullopt when every one holds.
std::optional<std::string> findInvariantBreach(const PatternState& state);

} // namespace trazolin
