#pragma once
// Streams the speaker's samples into a WAV file (PCM, 48 000 Hz, mono, 16-bit). A target that
// can seek gets the sizes in its header at the end; one that cannot (a pipe) gets the sizes
// that stand for "as long as the stream goes".

#include <cstdint>
#include <span>

#include "platform/outputs/output_target.hpp"
#include "platform/sound/square_wave.hpp"

namespace trazolin {

class WavWriter {
public:
    static constexpr int sampleRate = SquareWave::sampleRate;
    // The most sample bytes the format's 32-bit sizes can count.
    static constexpr std::uint64_t largestData = 0xFFFFFFFFu - 36;

    // Writes the header. Throws std::runtime_error naming the target and the cause.
    explicit WavWriter(OutputTarget& target);
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Throws std::runtime_error when the samples cannot be written or would pass the format's
    // limit.
    void append(std::span<const std::int16_t> samples);
    // Completes the header and commits the target; throws std::runtime_error.
    void commit();

    std::uint64_t samplesWritten() const { return dataBytes_ / 2; }

private:
    OutputTarget& target_;
    std::uint64_t dataBytes_ = 0;
};

} // namespace trazolin
