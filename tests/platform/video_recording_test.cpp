/*
 * Runs the animator with a VideoRecording listening and checks the frames, samples and length that
 * reach its encoder against what the run itself noted. RecordingHost passes the run's events to
 * the recording, and runRecorded stores a picture hash and the clock after start-up and after each
 * step. expectedFrames turns those notes into the frames a video should hold, while
 * CollectingEncoder keeps what was really delivered. The order within a step matters: draw, finish
 * the step, note the clock, then report stepEnded; runEnded closes the run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "animator/animator_replay.hpp"
#include "animator/pattern_state.hpp"
#include "animator/step_loop.hpp"
#include "platform/outputs/video_recording.hpp"
#include "platform/sound/square_wave.hpp"
#include "runtime/quiet_host.hpp"

namespace trazolin {
namespace {

// Pictures are compared by hash, so a run of thousands of steps keeps one number for each instead
// of a whole picture. The encoder below hashes its bytes the same way, so equal pictures give
// equal hashes. The element count serves as the byte count, which fits pixels of one byte.
std::size_t pictureHash(const DisplaySurface& surface) {
    const auto& pixels = surface.pixels();
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
}

// Keeps what it is given: a hash of each frame's picture, and the sound.
class CollectingEncoder final : public VideoEncoder {
public:
    struct Collected {
        std::vector<std::size_t> frames;
        std::vector<std::int16_t> samples;
        // Stays -1 until finish is called, so a recording that never finished can be told from one
        // of length 0.
        Nanoseconds length = -1;
    };
    // The results live outside the encoder because the recording owns it and may destroy it before
    // the test looks. With failAtFrame left at -1 no frame count can match, so nothing fails.
    explicit CollectingEncoder(Collected& into, long failAtFrame = -1) : into_(into), failAtFrame_(failAtFrame) {}
    void addFrame(FramePixels colours) override {
        // Tested before the frame is stored: with failAtFrame 5, frames 0 to 4 are kept and the
        // sixth call throws, leaving a count of 5.
        if (static_cast<long>(into_.frames.size()) == failAtFrame_) throw std::runtime_error("cannot write x: full");
        into_.frames.push_back(
            std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(colours.data()), colours.size())));
    }
    void addSamples(std::span<const std::int16_t> samples) override {
        into_.samples.insert(into_.samples.end(), samples.begin(), samples.end());
    }
    void finish(Nanoseconds length) override { into_.length = length; }

private:
    Collected& into_;
    long failAtFrame_;
};

// Runs the animator as a host would, telling the recording of every event, and notes the
// picture and the time at the end of each step (step 0: start-up).
struct RecordedRun {
    // One index means the same step in pictures and in stepEnds, so the two must grow together.
    std::vector<std::size_t> pictures;
    std::vector<Nanoseconds> stepEnds;
    std::vector<std::pair<Nanoseconds, std::uint16_t>> speaker;
    Nanoseconds end = 0;
};

class RecordingHost final : public QuietHost {
public:
    RecordingHost(RunOutput& output, std::map<std::int64_t, KeyString> keys) : output_(output), keys_(std::move(keys)) {}
    std::optional<std::string> takeDisplay(const DisplaySurface& surface) override {
        output_.started(surface, now());
        return std::nullopt;
    }
    void collectKeys(KeyboardQueue& queue, std::int64_t step) override {
        if (auto key = keys_.find(step); key != keys_.end()) queue.push(key->second);
    }
    void keyReturned(std::int64_t step, KeyString key) override { output_.keyReturned(step, key); }
    void sound(Nanoseconds at, std::uint16_t divisor) override {
        // Noted here as well as forwarded, so the sound test can rebuild the wave from the same
        // times and divisors.
        speaker.emplace_back(at, divisor);
        output_.speakerSounded(at, divisor);
    }
    void silence(Nanoseconds at) override {
        speaker.emplace_back(at, 0);
        output_.speakerSilenced(at);
    }
    // The speaker's changes in order, 0 for a silence.
    std::vector<std::pair<Nanoseconds, std::uint16_t>> speaker;

private:
    RunOutput& output_;
    std::map<std::int64_t, KeyString> keys_;
};

// The clock is read after finishStep, so a step's end takes in its waiting, and the recording is
// told the same time that goes into stepEnds.
RecordedRun runRecorded(RunOutput& output, const RunSettings& settings, std::int64_t steps,
                        std::map<std::int64_t, KeyString> keys = {}) {
    RecordingHost host(output, std::move(keys));
    Runtime runtime(host, settings);
    PatternState state;
    RecordedRun run;
    startUp(state, runtime);
    run.pictures.push_back(pictureHash(runtime.surface));
    run.stepEnds.push_back(runtime.now());
    for (std::int64_t step = 1; step <= steps; ++step) {
        runStep(state, runtime);
        runtime.finishStep();
        run.pictures.push_back(pictureHash(runtime.surface));
        run.stepEnds.push_back(runtime.now());
        output.stepEnded(step, runtime.now());
    }
    run.end = runtime.now();
    // Copied out because the host dies with this function while the run is returned.
    run.speaker = host.speaker;
    output.runEnded(run.end, steps);
    return run;
}

// What frame k must show: the last step that ended at or before k / fps, up to the first frame
// at or after the run's end, which shows the final picture.
std::vector<std::size_t> expectedFrames(const RecordedRun& run, int fps) {
    std::vector<std::size_t> frames;
    // Times count from the end of start-up and are compared multiplied out, so 1/30 of a second is
    // never rounded. 105 steps of 2 ms last 210 ms: at 30 fps the loop yields frames 0 to 6, frame
    // 6 at 200 ms showing step 100.
    for (std::int64_t k = 0; k * nanosecondsPerSecond < (run.end - run.stepEnds[0]) * fps; ++k) {
        std::size_t shown = 0;
        // Going on while the next end is not later than the frame means that, of several steps
        // ending at one instant, the last is shown.
        while (shown + 1 < run.stepEnds.size() &&
               (run.stepEnds[shown + 1] - run.stepEnds[0]) * fps <= k * nanosecondsPerSecond) {
            ++shown;
        }
        frames.push_back(run.pictures[shown]);
    }
    // A frame that falls exactly on the end is left out by the loop and added here: 1000 steps of
    // 2 ms give 60 frames in the loop and the 61st now. A run that took no time still gets this
    // one frame.
    frames.push_back(run.pictures.back());
    return frames;
}

struct Recording {
    CollectingEncoder::Collected collected;
    RecordedRun run;
};

Recording record(const RunSettings& settings, std::int64_t steps, int fps, std::map<std::int64_t, KeyString> keys = {}) {
    Recording r;
    // The encoder writes into r while the run goes on. The settings are copied into the maker of
    // the replay, so that it starts from the same pace, seed and tones as the run.
    VideoRecording recording([&r] { return std::make_unique<CollectingEncoder>(r.collected); },
                             [settings] { return makeAnimatorReplay(settings); }, fps, true);
    r.run = runRecorded(recording, settings, steps, std::move(keys));
    return r;
}

TEST(VideoRecording, AtTheDefaultPaceFrameKShowsStepKTimesFiftyThirds) {
    const Recording r = record(RunSettings{}, 1000, 30);
    // 1000 steps of 2 ms: two seconds, and the frame at their end.
    ASSERT_EQ(r.collected.frames.size(), 61u);
    for (std::size_t k = 0; k < r.collected.frames.size(); ++k) {
        // Frame k stands at k * 100 / 3 ms and a step lasts 2 ms, so k * 50 / 3 steps have ended,
        // rounded down: frame 1 at 33.3 ms shows step 16, which ended at 32 ms.
        EXPECT_EQ(r.collected.frames[k], r.run.pictures[k * 50 / 3]) << "frame " << k;
    }
    // The last frame counts for its full 1/30 s, so 61 frames last about 2.033 s though the run
    // took 2 s.
    EXPECT_EQ(r.collected.length, 61 * nanosecondsPerSecond / 30);
}

// Tones on from the start: bounces queue tones and steps wait for them, so step ends fall
// anywhere; keys renew the pattern (circles, then a scatter) and steer.
struct TimingCase {
    const char* name;
    std::uint32_t pace;
    int fps;
    bool tones;
    std::int64_t steps;
    std::map<std::int64_t, KeyString> keys;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of raw bytes.
void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class FrameTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(FrameTiming, EveryFrameShowsTheLastStepEndedByItsTime) {
    const TimingCase& c = GetParam();
    RunSettings settings;
    settings.pace = c.pace;
    settings.tonesAtStart = c.tones;
    const Recording r = record(settings, c.steps, c.fps, c.keys);
    if (c.tones) {
        // Some steps waited for a tone, longer than a frame: frames fell inside them.
        Nanoseconds longest = 0;
        for (std::size_t s = 1; s < r.run.stepEnds.size(); ++s) {
            longest = std::max(longest, r.run.stepEnds[s] - r.run.stepEnds[s - 1]);
        }
        // The same as asking for a step longer than 1 / fps, without dividing. Should tones stop
        // delaying steps, this fails instead of letting the case pass with no wait tested.
        EXPECT_GT(longest * c.fps, nanosecondsPerSecond);
    }
    const std::vector<std::size_t> expected = expectedFrames(r.run, c.fps);
    ASSERT_EQ(r.collected.frames.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(r.collected.frames[k], expected[k]) << "frame " << k;
    EXPECT_EQ(r.collected.length, static_cast<Nanoseconds>(expected.size()) * nanosecondsPerSecond / c.fps);
}

const KeyString n = KeyString::character('n');
// At 7 frames a second a frame's time is no whole number of nanoseconds. With steps of 20 ms and
// 120 frames a second, a step stays on for two or three frames. At one frame a second, 260 steps
// of 2 ms end after 520 ms, leaving just the start picture and the final one.
INSTANTIATE_TEST_SUITE_P(
    Runs, FrameTiming,
    testing::Values(TimingCase{"defaultPace", 500, 30, false, 2000, {}},
                    TimingCase{"sevenFramesASecond", 500, 7, false, 2000, {}},
                    TimingCase{"fasterFramesThanSteps", 50, 120, false, 100, {}},
                    TimingCase{"tonesWaitedFor", 500, 30, true, 3000, {}},
                    TimingCase{"tonesAndKeys", 500, 25, true, 3000,
                               {{3, n}, {4, n}, {900, KeyString::character('6')}, {1500, n}}},
                    TimingCase{"noPaceButTones", 0, 30, true, 3000, {{2, n}}},
                    TimingCase{"noPaceNoTones", 0, 30, false, 300, {}},
                    // Ended between two frames: the frame after the end shows what the one before
                    // it could not.
                    TimingCase{"endedBetweenFrames", 500, 30, false, 105, {}},
                    TimingCase{"oneFrameASecond", 500, 1, false, 260, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoRecording, TheSoundIsTheWaveOfTheSpeakerSampleForSample) {
    RunSettings settings;
    settings.tonesAtStart = true;
    const Recording r = record(settings, 3000, 30);
    ASSERT_FALSE(r.run.speaker.empty());
    SquareWave wave;
    std::vector<std::int16_t> expected;
    for (const auto& [at, divisor] : r.run.speaker) {
        // A 0 was noted for a silence, so it must not reach the wave as a divisor.
        if (divisor == 0) {
            wave.silence(at);
        } else {
            wave.sound(at, divisor);
        }
    }
    wave.finish(r.run.end, expected);
    // Compared as one truth value, so a mismatch does not print two long lists of samples.
    EXPECT_TRUE(r.collected.samples == expected);
    // To the end of the run: 48 samples a millisecond, the last one begun.
    EXPECT_EQ(r.collected.samples.size(), static_cast<std::size_t>((r.run.end * 48 + 999'999) / 1'000'000));
}

TEST(VideoRecording, AStepCutShortAfterItsDrawingEndsTheRecording) {
    // A signal in a step's wait for its tone ends the run with that step drawn but not ended.
    RunSettings settings;
    settings.tonesAtStart = true;
    Recording r;
    VideoRecording recording([&r] { return std::make_unique<CollectingEncoder>(r.collected); },
                             [settings] { return makeAnimatorReplay(settings); }, 30, true);
    RecordingHost host(recording, {});
    Runtime runtime(host, settings);
    PatternState state;
    startUp(state, runtime);
    for (std::int64_t step = 1; step <= 400; ++step) {
        runStep(state, runtime);
        runtime.finishStep();
        recording.stepEnded(step, runtime.now());
    }
    const std::size_t before = pictureHash(runtime.surface);
    // Step 401 runs without finishStep or stepEnded, as if stopped in its wait. runEnded is then
    // given 401, one more than the last step reported as ended.
    runStep(state, runtime);
    const std::size_t drawn = pictureHash(runtime.surface);
    // Had the step drawn nothing new, the last frame would match with or without it and the final
    // check would prove nothing.
    ASSERT_NE(drawn, before);
    recording.runEnded(runtime.now(), 401);
    ASSERT_FALSE(r.collected.frames.empty());
    EXPECT_EQ(r.collected.frames.back(), drawn);
}

TEST(VideoRecording, AFailedEncoderFailsTheEndOfTheRunWithItsReason) {
    CollectingEncoder::Collected collected;
    VideoRecording recording([&collected] { return std::make_unique<CollectingEncoder>(collected, 5); },
                             [] { return makeAnimatorReplay(RunSettings{}); }, 30, true);
    try {
        // 1000 steps make 61 frames, far past the failure at frame 5. The try covers the whole
        // run, so the test accepts the exception from whichever call lets it out.
        runRecorded(recording, RunSettings{}, 1000);
        ADD_FAILURE() << "the failure went unreported";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cannot write x: full");
    }
    EXPECT_EQ(collected.frames.size(), 5u);
}

TEST(VideoRecording, ARunThatNeverStartedWritesNothing) {
    CollectingEncoder::Collected collected;
    {
        // Destroyed without started or runEnded. The inner scope makes the destructor run before
        // the checks, so anything it wrote would show.
        VideoRecording recording([&collected] { return std::make_unique<CollectingEncoder>(collected); },
                                 [] { return makeAnimatorReplay(RunSettings{}); }, 30, false);
    }
    EXPECT_TRUE(collected.frames.empty());
    EXPECT_EQ(collected.length, -1);
}

} // namespace
} // namespace trazolin
