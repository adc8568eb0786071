// The real-time host's clock: waits that end at their deadlines without spinning, the tone
// player's ticks on it, and the pace of steps; and what it tells screens and the user that the
// test stands in for: the frame rate's caption, and a missing sound device.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/interruptible_wait.hpp"
#include "platform/realtime/realtime_host.hpp"
#include "runtime/runtime.hpp"

namespace trazolin {
namespace {

constexpr Nanoseconds millisecond = 1'000'000;

Nanoseconds processorTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * nanosecondsPerSecond +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000;
}

Nanoseconds median(std::vector<Nanoseconds> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A screen that is never taken: only the clock is under test.
class UntakenScreen final : public LiveScreen {
public:
    std::optional<std::string> open() override { return "not for this test"; }
    bool isOpen() const override { return false; }
    Nanoseconds framePeriod() const override { return nanosecondsPerSecond / 60; }
    bool present(const DisplaySurface&, std::string_view) override { return false; }
    ScreenNews service() override { return {}; }
    void close() override {}
};

class RealtimeHostClock : public testing::Test {
protected:
    RealtimeHost host{RealtimeSettings{}, std::make_unique<UntakenScreen>(), std::make_unique<SilentDevice>(), nullptr};
};

TEST_F(RealtimeHostClock, RequestsOneAfterAnotherReturnOneToneApart) {
    Runtime runtime(host, RunSettings{});
    std::vector<Nanoseconds> returned;
    const Nanoseconds processorBefore = processorTime();
    for (int request = 0; request < 7; ++request) {
        requestTone(runtime, 440, 5.0f);
        returned.push_back(host.now());
    }
    const Nanoseconds processorUsed = processorTime() - processorBefore;
    stopTones(runtime);

    // One tone may wait behind the sounding one: the first two come back together, and each later
    // one when the tone before it is down to its last tick, 165 ticks after the one before.
    EXPECT_LT(returned[1] - returned[0], 10 * millisecond);
    const Nanoseconds toneLength = toneTickTime(0, 165);
    std::vector<Nanoseconds> misses;
    for (std::size_t i = 3; i < returned.size(); ++i) {
        const Nanoseconds apart = returned[i] - returned[i - 1];
        misses.push_back(apart > toneLength ? apart - toneLength : toneLength - apart);
    }
    EXPECT_LT(median(misses), 10 * millisecond);
    // Waiting sleeps: the waits of about 1.4 s use a small part of one processor.
    EXPECT_LT(processorUsed, (returned.back() - returned.front()) / 5);
}

TEST_F(RealtimeHostClock, StepsKeepThePaceWithAbsoluteDeadlines) {
    RunSettings settings;
    settings.pace = 500;
    Runtime runtime(host, settings);
    // As when the display is taken: the pace counts from here, whatever setting up the host took.
    runtime.restartPace();
    const Nanoseconds start = host.now();
    for (int step = 0; step < 500; ++step) runtime.finishStep();
    // The achieved rate is measured in the benchmarks; here the pace only has to hold.
    const Nanoseconds took = host.now() - start;
    EXPECT_NEAR(static_cast<double>(took), 1e9, 0.1e9);
}

TEST_F(RealtimeHostClock, AWaitEndsAtItsDeadlineOrJustAfter) {
    std::vector<Nanoseconds> late;
    for (int wait = 1; wait <= 20; ++wait) {
        const Nanoseconds deadline = host.now() + 3 * millisecond;
        host.waitUntil(deadline);
        const Nanoseconds woke = host.now();
        ASSERT_GE(woke, deadline);
        late.push_back(woke - deadline);
    }
    EXPECT_LT(median(late), 2 * millisecond);
}

// A screen that counts how often it is serviced.
class CountingScreen final : public LiveScreen {
public:
    explicit CountingScreen(int& serviced) : serviced_(serviced) {}
    std::optional<std::string> open() override { return std::nullopt; }
    bool isOpen() const override { return true; }
    Nanoseconds framePeriod() const override { return nanosecondsPerSecond / 60; }
    bool present(const DisplaySurface&, std::string_view) override { return false; }
    ScreenNews service() override {
        ++serviced_;
        return {};
    }
    void close() override {}

private:
    int& serviced_;
};

TEST(RealtimeHostServicing, GoesOnWhileAnOutputWaitsForItsReaderOnTheRunsThreadOnly) {
    int serviced = 0;
    RealtimeHost host{RealtimeSettings{}, std::make_unique<CountingScreen>(serviced), std::make_unique<SilentDevice>(),
                      nullptr};
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // A reader that takes nothing: the pipe never has room.
    ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    const std::vector<char> block(1 << 16, 'x');
    while (write(ends[1], block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(waitForDescriptor(ends[1], POLLOUT, 200), WaitEnd::timedOut);
    EXPECT_GE(serviced, 10) << "a wait of 200 ms serviced the screen " << serviced << " times";
    const int byTheRun = serviced;
    std::thread([&] { waitForDescriptor(ends[1], POLLOUT, 50); }).join();
    EXPECT_EQ(serviced, byTheRun) << "a wait on another thread serviced the screen";
    close(ends[0]);
    close(ends[1]);
}

// A screen that is taken and keeps the captions it is asked to show; its picture changes at
// every frame.
class CaptionedScreen final : public LiveScreen {
public:
    explicit CaptionedScreen(std::vector<std::string>& captions) : captions_(captions) {}
    std::optional<std::string> open() override {
        open_ = true;
        return std::nullopt;
    }
    bool isOpen() const override { return open_; }
    Nanoseconds framePeriod() const override { return nanosecondsPerSecond / 60; }
    bool present(const DisplaySurface&, std::string_view caption) override {
        captions_.emplace_back(caption);
        return true;
    }
    ScreenNews service() override { return {}; }
    void close() override { open_ = false; }

private:
    std::vector<std::string>& captions_;
    bool open_ = false;
};

class MissingDevice final : public SoundDevice {
public:
    std::optional<std::string> open(const MonotonicClock&) override { return "no device here"; }
    void sound(Nanoseconds, std::uint16_t) override {}
    void silence(Nanoseconds) override {}
    void close() override {}
};

TEST(RealtimeHostScreen, SaysThereIsNoSoundOnceAndOnlyWhenAToneWouldSound) {
    std::vector<std::string> captions;
    RealtimeHost host(RealtimeSettings{}, std::make_unique<CaptionedScreen>(captions), std::make_unique<MissingDevice>(),
                      nullptr);
    const DisplaySurface surface;
    testing::internal::CaptureStderr();
    ASSERT_EQ(host.takeDisplay(surface), std::nullopt);
    const std::string beforeAnyTone = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    host.sound(host.now(), 32248);
    host.silence(host.now());
    host.sound(host.now(), 1000);
    const std::string afterTones = testing::internal::GetCapturedStderr();
    host.giveBackDisplay();
    EXPECT_EQ(beforeAnyTone, "");
    EXPECT_EQ(afterTones, "trazolin: no sound: no device here\n");
}

// The frame rate is a caption of the screen's (never in the raster), once a second has passed.
TEST(RealtimeHostScreen, ShowsTheFrameRateOnlyWhenAskedTo) {
    for (const bool asked : {false, true}) {
        std::vector<std::string> captions;
        RealtimeSettings settings;
        settings.showFrameRate = asked;
        RealtimeHost host(settings, std::make_unique<CaptionedScreen>(captions), std::make_unique<SilentDevice>(),
                          nullptr);
        const DisplaySurface surface;
        ASSERT_EQ(host.takeDisplay(surface), std::nullopt);
        host.waitUntil(host.now() + nanosecondsPerSecond + 100 * millisecond);
        host.giveBackDisplay();
        ASSERT_GT(captions.size(), 2u);
        EXPECT_EQ(captions.front(), "");
        const std::string& last = captions.back();
        if (asked) {
            EXPECT_TRUE(last.ends_with(" frames/s")) << last;
        } else {
            EXPECT_EQ(last, "");
        }
    }
}

} // namespace
} // namespace trazolin
