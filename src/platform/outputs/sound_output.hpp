#pragma once
// --wav: what the speaker played, as the band-limited square wave, streamed out as the run goes
// so that memory stays bounded however long and however slow the run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/outputs/output_target.hpp"
#include "platform/outputs/wav_writer.hpp"
#include "platform/recording/run_output.hpp"
#include "platform/sound/square_wave.hpp"

namespace trazolin {

class SoundOutput final : public RunOutput {
public:
    explicit SoundOutput(std::string path) : target_("--wav", std::move(path), OutputTarget::Content::binary) {}
    OutputTarget& target() { return target_; }

    void started(const DisplaySurface& surface, Nanoseconds at) override;
    void stepEnded(std::int64_t step, Nanoseconds at) override;
    void speakerSounded(Nanoseconds at, std::uint16_t divisor) override;
    void speakerSilenced(Nanoseconds at) override;
    // The sound up to `at`, a tone still sounding cut there.
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    // Writes out every sample that is final by `until`.
    void flush(Nanoseconds until);

    OutputTarget target_;
    std::optional<WavWriter> writer_;
    SquareWave wave_;
    std::vector<std::int16_t> samples_;
    Nanoseconds flushedUntil_ = 0;
};

} // namespace trazolin
