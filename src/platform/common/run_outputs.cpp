#include "platform/common/run_outputs.hpp"

namespace trazolin {
// Placeholder until the key script, PNG and WAV pieces land.
struct RunOutputs::Parts {};
RunOutputs::RunOutputs(const Options&) : parts_(std::make_unique<Parts>()) {}
RunOutputs::~RunOutputs() = default;
void RunOutputs::feedKeys(KeyboardQueue&, std::int64_t) {}
void RunOutputs::keyReturned(std::int64_t, KeyString) {}
void RunOutputs::sound(Nanoseconds, std::uint16_t) {}
void RunOutputs::silence(Nanoseconds) {}
void RunOutputs::timePassed(Nanoseconds) {}
void RunOutputs::surfaceAtEnd(const DisplaySurface&) {}
void RunOutputs::runEnded(Nanoseconds, std::int64_t) {}
} // namespace trazolin
