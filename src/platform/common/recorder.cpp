/*
 * Stands between the run and its host: it forwards the run's calls to the host and passes the
 * events on to a list of outputs. The constructor reads the key script, opens the outputs and
 * rejects clashing paths. Events reach the outputs only after takeDisplay has succeeded. An output
 * that throws is dropped and remembered as a failure, while the run and the remaining outputs go
 * on.
 */
#include "platform/common/recorder.hpp"

#include <cstdio>

#include "platform/common/key_record_output.hpp"
#include "platform/common/picture_output.hpp"
#include "platform/common/progress_line.hpp"
#include "platform/common/sound_output.hpp"
#include "platform/common/standard_streams.hpp"
#include "platform/common/video_output.hpp"
#include "platform/common/wav_writer.hpp"

namespace trazolin {
namespace {

// The outputs that write a file, with the target each one writes.
struct FileOutput {
    std::unique_ptr<RunOutput> output;
    // Points into the object that output owns. Moving the unique_ptr does not move that object, so
    // the pointer stays good until the output is destroyed.
    const OutputTarget* target;
};

// Serves output types that need nothing but a path; the ones with further arguments are built by
// hand in fileOutputsFor.
template <typename Output>
FileOutput fileOutput(const std::string& path) {
    auto output = std::make_unique<Output>(path);
    // Taken before the move on the return line, after which output is null.
    const OutputTarget* target = &output->target();
    return {std::move(output), target};
}

// A WAV that is bound to pass the format's limit is refused before the run: a run lasts at
// least its steps at its pace.
void checkSoundLength(const Options& options) {
    if (options.steps == 0 || options.pace == 0) return;
    const auto bytesPerSecond = static_cast<long double>(2 * WavWriter::sampleRate);
    // Steps over pace gives seconds, and each second takes 96,000 bytes: 1,000,000 steps at 500 a
    // second last at least 2000 s, or 192,000,000 bytes. Floating point keeps a huge step count
    // from overflowing the product.
    const long double shortest = static_cast<long double>(options.steps) / options.pace * bytesPerSecond;
    if (shortest > static_cast<long double>(WavWriter::largestData)) {
        throw UsageError("--wav cannot hold " + std::to_string(options.steps) + " steps at " +
                         std::to_string(options.pace) + " a second: a WAV file ends after " +
                         std::to_string(WavWriter::largestData / (2 * WavWriter::sampleRate) / 3600) +
                         " hours of sound");
    }
}

// Opens the requested outputs in a fixed order, which is also the order in which they later hear
// of events. Throws UsageError when two of them name the same file.
std::vector<FileOutput> fileOutputsFor(const Options& options, const ReplayMaker& makeReplay,
                                       const std::uint32_t& seed) {
    std::vector<FileOutput> outputs;
    if (options.recordKeysFile) {
        // The seed is handed in by reference: it is the recorder's seed_, which gets the run's
        // value only when seedInUse is called, after this constructor has ended.
        auto keys = std::make_unique<KeyRecordOutput>(*options.recordKeysFile, seed);
        const OutputTarget* target = &keys->target();
        outputs.push_back({std::move(keys), target});
    }
    if (options.pngFile) outputs.push_back(fileOutput<PictureOutput>(*options.pngFile));
    if (options.wavFile) {
        checkSoundLength(options);
        outputs.push_back(fileOutput<SoundOutput>(*options.wavFile));
    }
    if (options.recordFile) {
        auto video = std::make_unique<VideoOutput>(*options.recordFile, options.framesPerSecond, options.headless,
                                                   makeReplay);
        const OutputTarget* target = &video->target();
        outputs.push_back({std::move(video), target});
    }
    // Compares each output with those before it, so each pair is checked once and the message
    // names the earlier one first. Two outputs on one file would otherwise replace each other's
    // result at the end.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const OutputTarget& a = *outputs[j].target;
            const OutputTarget& b = *outputs[i].target;
            if (a.sameFileAs(b)) {
                throw UsageError(a.option() + " " + a.path() + " and " + b.option() + " " + b.path() +
                                 " name the same file");
            }
        }
    }
    return outputs;
}

} // namespace

Recorder::Recorder(Host& host, const Options& options, ReplayMaker makeReplay) : host_(host) {
    if (options.keysFile) {
        KeyScript script = loadKeyScript(*options.keysFile);
        // Copied out first, because the script is moved into keys_ on the next line.
        scriptSeed_ = script.seed;
        keys_.emplace(std::move(script));
    }
    std::vector<FileOutput> files = fileOutputsFor(options, makeReplay, seed_);
    // The progress line first, so that it is gone before any output reports a failure. A
    // recording shows its frames in it, on either host, with or without a step limit.
    const VideoOutput* video = nullptr;
    for (const FileOutput& file : files) {
        if (auto* found = dynamic_cast<const VideoOutput*>(file.output.get())) video = found;
    }
    if ((video != nullptr || (options.headless && options.steps != 0)) && standardErrorIsTerminal()) {
        std::function<std::int64_t()> frames;
        if (video != nullptr) frames = [video] { return video->framesEncoded(); };
        outputs_.push_back(std::make_unique<ProgressLine>(options.steps, std::move(frames)));
    }
    for (FileOutput& file : files) outputs_.push_back(std::move(file.output));
    // One flag for each output, at the same index. Outputs must not be added or reordered after
    // this.
    givenUp_.assign(outputs_.size(), false);
}

Recorder::~Recorder() = default;

// Delivers one event to the outputs still in use, in list order. Exceptions derived from
// std::exception stop here, so a full disk, say, costs one output and not the run.
template <typename Event>
void Recorder::tell(Event&& event) {
    if (!started_) return;
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        if (givenUp_[i]) continue;
        try {
            event(*outputs_[i]);
        } catch (const std::exception& error) {
            // Destroying it drops what it staged; the other outputs still complete.
            givenUp_[i] = true;
            // The empty slot stays in the list, which keeps the indices in step with givenUp_; the
            // flag set above keeps later events from using the null pointer.
            outputs_[i].reset();
            report(error);
        }
    }
}

void Recorder::report(const std::exception& error) {
    std::fprintf(stderr, "trazolin: %s\n", error.what());
    failed_ = true;
}

void Recorder::seedInUse(std::uint32_t seed) {
    seed_ = seed;
    host_.seedInUse(seed);
}

// Returns the host's reason when it refuses the display, or nullopt once the run has begun. The
// flag started_ must be set before tell, which does nothing without it.
std::optional<std::string> Recorder::takeDisplay(const DisplaySurface& surface) {
    auto refusal = host_.takeDisplay(surface);
    if (refusal) return refusal;
    // Only a run that has begun writes anything, so a run that cannot start leaves every file
    // as it was.
    started_ = true;
    const Nanoseconds at = host_.now();
    tell([&](RunOutput& output) { output.started(surface, at); });
    startedAt_ = at;
    return std::nullopt;
}

// The first call after takeDisplay returns the very time the outputs were given as their start, so
// time spent starting them does not show up as a gap. Later calls read the host's clock.
Nanoseconds Recorder::now() {
    if (startedAt_) {
        const Nanoseconds at = *startedAt_;
        startedAt_.reset();
        return at;
    }
    return host_.now();
}

// The host's own keys are collected first and the scripted ones after them, within the same step.
void Recorder::collectKeys(KeyboardQueue& queue, std::int64_t step) {
    host_.collectKeys(queue, step);
    if (keys_) keys_->feed(queue, step);
}

void Recorder::keyReturned(std::int64_t step, KeyString key) {
    host_.keyReturned(step, key);
    tell([&](RunOutput& output) { output.keyReturned(step, key); });
}

void Recorder::stepEnded(std::int64_t step, Nanoseconds at) {
    host_.stepEnded(step, at);
    tell([&](RunOutput& output) { output.stepEnded(step, at); });
}

void Recorder::sound(Nanoseconds at, std::uint16_t divisor) {
    host_.sound(at, divisor);
    tell([&](RunOutput& output) { output.speakerChanged(at, divisor); });
}

void Recorder::silence(Nanoseconds at) {
    host_.silence(at);
    // Outputs have one call for both cases, with divisor 0 standing for silence.
    tell([&](RunOutput& output) { output.speakerChanged(at, 0); });
}

// Here the outputs come before the host, unlike in the other events, so they have completed or
// reported their failure by the time the host hears of the end.
void Recorder::runEnded(Nanoseconds at, std::int64_t stepsShown) {
    tell([&](RunOutput& output) { output.runEnded(at, stepsShown); });
    host_.runEnded(at, stepsShown);
}

} // namespace trazolin
