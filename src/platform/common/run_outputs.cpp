/*
 * Passes the events of a run to whichever of the key feeder, key recorder, picture and sound file
 * the options asked for; an event whose part is absent does nothing. Sound takes the longest path:
 * each speaker change or clock update first renders the samples that are already final and appends
 * them to the WAV, and runEnded renders the rest and commits. Errors while writing sound or
 * picture, or finishing the key record, go through guarded, which prints them and sets failed_,
 * whereas constructor errors reach the caller.
 */
#include "platform/common/run_outputs.hpp"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/common/key_script.hpp"
#include "platform/common/png_writer.hpp"
#include "platform/common/square_wave.hpp"
#include "platform/common/wav_writer.hpp"

namespace trazolin {

struct RunOutputs::Parts {
    std::optional<ScriptedKeyFeeder> keys;
    std::optional<KeyRecorder> recorder;
    std::optional<PngTarget> png;
    std::optional<WavWriter> wav;
    SquareWave wave;
    std::vector<std::int16_t> samples;
    // A sound file that could not be written is given up on; the other outputs still complete.
    bool soundFailed = false;

    // Streams the samples that are final by `until` to the file.
    void flushSound(Nanoseconds until) {
        try {
            wave.renderUntil(until, samples);
            wav->append(samples);
            // renderUntil appends to the vector, so without this the next flush would write the
            // same samples again.
            samples.clear();
        } catch (...) {
            // Set before rethrowing, so guarded reports the failure once and later sound events
            // return early.
            soundFailed = true;
            throw;
        }
    }
};

template <typename Step>
void RunOutputs::guarded(Step&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "trazolin: %s\n", error.what());
        failed_ = true;
    }
}

RunOutputs::RunOutputs(const Options& options) : parts_(std::make_unique<Parts>()) {
    if (options.keysFile) {
        validateKeyScript(*options.keysFile);
        parts_->keys.emplace(*options.keysFile);
    }
    if (options.recordKeysFile) parts_->recorder.emplace(*options.recordKeysFile);
    if (options.pngFile) parts_->png.emplace(*options.pngFile);
    if (options.wavFile) parts_->wav.emplace(*options.wavFile);
}

// Defined here because the unique_ptr can destroy Parts only where that type is complete.
RunOutputs::~RunOutputs() = default;

void RunOutputs::feedKeys(KeyboardQueue& queue, std::int64_t step) {
    if (parts_->keys) parts_->keys->feed(queue, step);
}

void RunOutputs::keyReturned(std::int64_t step, KeyString key) {
    if (parts_->recorder) parts_->recorder->record(step, key);
}

void RunOutputs::sound(Nanoseconds at, std::uint16_t divisor) {
    if (!parts_->wav || parts_->soundFailed) return;
    // Flushing comes before the new event is added: up to `at` every change is already known,
    // which is what renderUntil requires.
    guarded([&] { parts_->flushSound(at); });
    parts_->wave.sound(at, divisor);
}

void RunOutputs::silence(Nanoseconds at) {
    if (!parts_->wav || parts_->soundFailed) return;
    guarded([&] { parts_->flushSound(at); });
    parts_->wave.silence(at);
}

void RunOutputs::timePassed(Nanoseconds now) {
    if (parts_->wav && !parts_->soundFailed) guarded([&] { parts_->flushSound(now); });
}

void RunOutputs::surfaceAtEnd(const DisplaySurface& surface) {
    if (parts_->png) guarded([&] { parts_->png->write(surface); });
}

void RunOutputs::runEnded(Nanoseconds at, std::int64_t stepsRun) {
    // Guarded apart from the sound, so a key record that fails still lets the WAV be completed.
    if (parts_->recorder) guarded([&] { parts_->recorder->finish(stepsRun); });
    if (parts_->wav && !parts_->soundFailed) {
        guarded([&] {
            // Also yields the last samples, which renderUntil held back because a later step could
            // still have changed them.
            parts_->wave.finish(at, parts_->samples);
            parts_->wav->append(parts_->samples);
            parts_->samples.clear();
            parts_->wav->commit();
        });
    }
}

} // namespace trazolin
