#pragma once
// Streams the speaker's samples into a WAV file (PCM, 48 000 Hz, mono, 16-bit). The samples go to
// a temporary file beside the target, which takes the target's name only on commit: an
// interrupted run never leaves a partial file behind.

#include <cstdint>
#include <span>
#include <string>

#include "platform/common/staged_file.hpp"

namespace trazolin {

class WavWriter {
public:
    static constexpr int sampleRate = 48000;

    // Creates the temporary file; throws std::runtime_error naming `path` and the reason when the
    // file cannot be written there.
    explicit WavWriter(const std::string& path);
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Throws std::runtime_error when the samples cannot be written.
    void append(std::span<const std::int16_t> samples);
    // Completes the header, closes the file and renames it to the target; throws
    // std::runtime_error (and removes the temporary file) when any of that fails.
    void commit();

    const std::string& path() const { return file_.path(); }
    std::uint64_t samplesWritten() const { return dataBytes_ / 2; }

private:
    // Removes the temporary file and throws, naming the target and the reason.
    [[noreturn]] void fail(int error);
    std::FILE* stream();

    // Without a commit, the temporary file is removed.
    StagedFile file_;
    std::uint64_t dataBytes_ = 0;
};

} // namespace trazolin
