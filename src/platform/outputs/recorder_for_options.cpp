#include "platform/outputs/recorder_for_options.hpp"

#include "platform/options/usage_error.hpp"
#include "platform/outputs/descriptor_names.hpp"
#include "platform/outputs/file_text_sink.hpp"
#include "platform/outputs/picture_output.hpp"
#include "platform/outputs/progress_line.hpp"
#include "platform/outputs/sound_output.hpp"
#include "platform/outputs/video_output.hpp"
#include "platform/outputs/wav_writer.hpp"
#include "platform/process/signals.hpp"
#include "platform/process/standard_streams.hpp"
#include "platform/recording/key_record_output.hpp"

namespace trazolin {
namespace {

// The outputs that write a file, with the target each one writes.
struct FileOutput {
    std::unique_ptr<RunOutput> output;
    OutputTarget* target;
};

template <typename Output>
FileOutput fileOutput(const std::string& path) {
    auto output = std::make_unique<Output>(path);
    OutputTarget* target = &output->target();
    return {std::move(output), target};
}

// A WAV that is bound to pass the format's limit is refused before the run: a run lasts at
// least its steps at its pace.
void checkSoundLength(const Options& options) {
    if (options.steps == 0 || options.pace == 0) return;
    const auto bytesPerSecond = static_cast<long double>(2 * WavWriter::sampleRate);
    const long double shortest = static_cast<long double>(options.steps) / options.pace * bytesPerSecond;
    if (shortest > static_cast<long double>(WavWriter::largestData)) {
        throw UsageError("--wav cannot hold " + std::to_string(options.steps) + " steps at " +
                         std::to_string(options.pace) + " a second: a WAV file ends after " +
                         std::to_string(WavWriter::largestData / (2 * WavWriter::sampleRate) / 3600) +
                         " hours of sound");
    }
}

std::vector<FileOutput> fileOutputsFor(const Options& options, const ReplayMaker& makeReplay) {
    std::vector<FileOutput> outputs;
    if (options.recordKeysFile) {
        auto sink = std::make_unique<FileTextSink>("--record-keys", *options.recordKeysFile);
        OutputTarget* target = &sink->target();
        outputs.push_back({std::make_unique<KeyRecordOutput>(std::move(sink)), target});
    }
    if (options.pngFile) outputs.push_back(fileOutput<PictureOutput>(*options.pngFile));
    if (options.wavFile) {
        checkSoundLength(options);
        outputs.push_back(fileOutput<SoundOutput>(*options.wavFile));
    }
    if (options.recordFile) {
        auto video = std::make_unique<VideoOutput>(*options.recordFile, options.framesPerSecond, options.recordScale,
                                                   options.headless, makeReplay);
        OutputTarget* target = &video->target();
        outputs.push_back({std::move(video), target});
    }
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

std::unique_ptr<Recorder> makeRecorder(Host& host, const Options& options, ReplayMaker makeReplay) {
    std::optional<KeyScript> keys;
    if (options.keysFile) {
        // A descriptor the program was given is read as it was given: a pipe another user made
        // cannot be opened again by its /proc name. One it was not given is none to read (-1),
        // whatever the program itself holds under that number.
        const std::string& path = *options.keysFile;
        // Told with the option that named the file, as every file's trouble is.
        try {
            if (const std::optional<int> given = descriptorNamed(path)) {
                keys = readKeyScript(descriptorOpenAtStart(*given) ? *given : -1, path, signalWakeDescriptor());
            } else {
                keys = loadKeyScript(path, signalWakeDescriptor());
            }
        } catch (const KeyScriptError& error) {
            throw UsageError("--keys " + std::string(error.what()));
        }
    }
    std::vector<FileOutput> files = fileOutputsFor(options, makeReplay);
    // A FIFO among them waits for its reader here, before the display is taken.
    for (const FileOutput& file : files) file.target->open();
    std::vector<std::unique_ptr<RunOutput>> outputs;
    // The progress line first, so that it is gone before any output reports a failure. A
    // recording shows its frames in it, on either host, with or without a step limit.
    const VideoOutput* video = nullptr;
    for (const FileOutput& file : files) {
        if (auto* found = dynamic_cast<const VideoOutput*>(file.output.get())) video = found;
    }
    if ((video != nullptr || (options.headless && options.steps != 0)) && standardErrorIsTerminal()) {
        std::function<std::int64_t()> frames;
        if (video != nullptr) frames = [video] { return video->framesEncoded(); };
        outputs.push_back(std::make_unique<ProgressLine>(options.steps, std::move(frames)));
    }
    for (FileOutput& file : files) outputs.push_back(std::move(file.output));
    // Headless, the outputs are all a run is for: when every one has failed it ends at once.
    // A window goes on, since someone is watching it.
    const auto ifAllFail = options.headless ? Recorder::IfEveryOutputFails::endTheRun : Recorder::IfEveryOutputFails::goOn;
    return std::make_unique<Recorder>(host, std::move(keys), std::move(outputs), ifAllFail);
}

} // namespace trazolin
