#include "runtime/runtime.hpp"

namespace trazolin {
// Placeholder until the tone service lands.
void ToneQueue::playerTick(Speaker&) {}
void requestTone(Runtime&, std::int16_t, float, std::source_location) {}
void stopTones(Runtime&) {}
} // namespace trazolin
