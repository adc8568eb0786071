#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <source_location>
#include <vector>

#include "case_names.hpp"
#include "fake_host.hpp"
#include "runtime/numbers.hpp"
#include "runtime/runtime.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

using test::FakeHost;
using test::SpeakerEvent;

constexpr std::uint16_t divisor440 = 2711;  // floor(1193180 / 440)
constexpr std::uint16_t divisor1000 = 1193;
constexpr std::uint16_t divisor880 = 1355;

float fromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A run on a virtual clock that starts at 0; the first player started at 0 ticks at tick(k).
class ToneService : public ::testing::Test {
protected:
    FakeHost host;
    Runtime runtime{host, RunSettings{}};

    static Nanoseconds tick(std::int64_t k) { return toneTickTime(0, k); }

    // The error code a request raised, nullopt when it was accepted.
    std::optional<std::uint16_t> refusal(std::int16_t frequency, float duration) {
        try {
            requestTone(runtime, frequency, duration);
        } catch (const RuntimeErrorRaised& error) {
            return error.code;
        }
        return std::nullopt;
    }
    void request(std::int16_t frequency, float duration) {
        ASSERT_EQ(refusal(frequency, duration), std::nullopt) << "frequency " << frequency;
    }

    void expectQueue(std::uint16_t waiting, std::uint16_t ticksLeft, bool running) {
        EXPECT_EQ(runtime.tones.waitingCount(), waiting);
        EXPECT_EQ(runtime.tones.ticksLeft(), ticksLeft);
        EXPECT_EQ(runtime.tones.running(), running);
    }
    void runUntilIdle() {
        while (runtime.tones.running()) runtime.waitUntil(runtime.tones.nextTickTime());
    }
};

TEST_F(ToneService, TwoRequestsIntoAnIdlePlayerReturnAtOnceAndTheThirdWaitsForTheLastTick) {
    request(440, 5.0f);
    request(880, 5.0f);
    EXPECT_EQ(runtime.now(), 0);
    expectQueue(2, 0, true);
    EXPECT_TRUE(host.speakerEvents.empty()) << "nothing sounds before the player's first tick";

    // The first tone is taken at tick 1 with 165 ticks; it has one left at tick 165.
    request(1000, 5.0f);
    EXPECT_EQ(runtime.now(), tick(165));
    expectQueue(2, 1, true);
    EXPECT_EQ(host.speakerEvents, std::vector{SpeakerEvent::sound(tick(1), divisor440)});
}

// Requests made back to back: each returns once the player holds at most one waiting tone and
// the sounding one is down to its last tick.
TEST_F(ToneService, BackToBackRequestsReturnWhenTheToneBeforeTheLastHasOneTickLeft) {
    struct Request {
        float duration;
        std::int64_t ticks;         // what the player counts for it
        std::int64_t returnsAtTick;  // 0: at once
    };
    // Tones are taken at ticks 1, 34, 100, 265 and 314.
    const std::vector<Request> requests{
        {1.0f, 33, 0},    // n = 22
        {2.0f, 66, 0},    // n = 44
        {5.0f, 165, 33},  // the first has one tick left
        {1.5f, 49, 99},   // n = 33, 33 + 16; the second has one tick left
        {1.0f, 33, 264},  // the third has one tick left
    };
    std::int64_t takenAt = 1;
    std::vector<SpeakerEvent> expected;
    for (const Request& r : requests) {
        request(1000, r.duration);
        EXPECT_EQ(runtime.now(), r.returnsAtTick == 0 ? 0 : tick(r.returnsAtTick)) << r.duration;
        expected.push_back(SpeakerEvent::sound(tick(takenAt), divisor1000));
        takenAt += r.ticks;
    }
    runUntilIdle();
    // Each tone follows the one before on the tick that ends it, and the last one's end silences.
    expected.push_back(SpeakerEvent::silence(tick(takenAt)));
    EXPECT_EQ(host.speakerEvents, expected);
}

TEST_F(ToneService, ARequestWhileAToneSoundsAloneReturnsAtItsLastTick) {
    request(440, 5.0f);
    runtime.waitUntil(tick(40));
    expectQueue(0, 126, true);
    request(880, 5.0f);
    EXPECT_EQ(runtime.now(), tick(165));
    expectQueue(1, 1, true);
    runUntilIdle();
    EXPECT_EQ(host.speakerEvents, (std::vector{SpeakerEvent::sound(tick(1), divisor440),
                                               SpeakerEvent::sound(tick(166), divisor880),
                                               SpeakerEvent::silence(tick(331))}));
}

TEST_F(ToneService, ASilentPauseCountsAsAWaitingTone) {
    request(0, 5.0f);
    runtime.waitUntil(tick(1));
    expectQueue(0, 165, true);
    request(440, 5.0f);
    EXPECT_EQ(runtime.now(), tick(165));
    runUntilIdle();
    EXPECT_EQ(host.speakerEvents, (std::vector{SpeakerEvent::sound(tick(1), 18),
                                               SpeakerEvent::sound(tick(166), divisor440),
                                               SpeakerEvent::silence(tick(331))}));
}

TEST_F(ToneService, AnIdlePlayerStartsAfreshWhereTheRequestCame) {
    request(440, 1.0f);
    runtime.waitUntil(nanosecondsPerSecond);
    expectQueue(0, 0, false);
    request(880, 1.0f);
    runUntilIdle();
    const Nanoseconds restart = nanosecondsPerSecond;
    EXPECT_EQ(host.speakerEvents, (std::vector{SpeakerEvent::sound(tick(1), divisor440),
                                               SpeakerEvent::silence(tick(34)),
                                               SpeakerEvent::sound(toneTickTime(restart, 1), divisor880),
                                               SpeakerEvent::silence(toneTickTime(restart, 34))}));
}

// Lengths whose exponent field and top seven fraction bits are clear: they stop every tone and
// return at once, whatever the frequency.
class LengthsThatStopTones : public ToneService, public ::testing::WithParamInterface<float> {};

TEST_P(LengthsThatStopTones, SilenceAtOnceAndEmptyTheQueue) {
    request(440, 5.0f);
    request(880, 5.0f);
    runtime.waitUntil(tick(10));
    for (const std::int16_t frequency : {std::int16_t{20}, std::int16_t{-7}, std::int16_t{440}}) {
        request(frequency, GetParam());
        EXPECT_EQ(runtime.now(), tick(10));
        expectQueue(0, 0, false);
    }
    // Silenced once: the later requests found the player idle.
    EXPECT_EQ(host.speakerEvents, (std::vector{SpeakerEvent::sound(tick(1), divisor440),
                                               SpeakerEvent::silence(tick(10))}));
}

INSTANTIATE_TEST_SUITE_P(ToneLengths, LengthsThatStopTones,
                         ::testing::Values(0.0f, fromBits(0x00000001), fromBits(0x0000FFFF)), test::NamedByPrintTo());

// Lengths below 1/44 of a clock tick (but not zero), and one that is not a number, its sign bit
// clear: nothing queued, nothing waited for.
class LengthsTooShortToSound : public ToneService, public ::testing::WithParamInterface<float> {};

TEST_P(LengthsTooShortToSound, ReturnAtOnceAndLeaveTheQueueAlone) {
    request(440, 5.0f);
    runtime.waitUntil(tick(10));
    request(20, GetParam());  // not even the frequency is looked at
    EXPECT_EQ(runtime.now(), tick(10));
    expectQueue(0, 156, true);
}

INSTANTIATE_TEST_SUITE_P(ToneLengths, LengthsTooShortToSound,
                         ::testing::Values(0.02f, fromBits(0x00010000), std::nextafter(1.0f / 44.0f, 0.0f),
                                           std::numeric_limits<float>::quiet_NaN()),
                         test::NamedByPrintTo());

TEST_F(ToneService, TheSingleNearestToOne44thSoundsOneTick) {
    const float nearest = 1.0f / 44.0f;  // correctly rounded: the nearest single
    ASSERT_GT(exact(nearest) * 44, exact(1));
    request(440, nearest);
    runUntilIdle();
    EXPECT_EQ(host.speakerEvents, (std::vector{SpeakerEvent::sound(tick(1), divisor440),
                                               SpeakerEvent::silence(tick(2))}));
}

TEST_F(ToneService, TheLongestToneSounds65535Ticks) {
    request(440, 65535.4f);
    runtime.waitUntil(tick(1));
    expectQueue(0, 65535, true);
    runUntilIdle();
    EXPECT_EQ(host.speakerEvents, (std::vector{SpeakerEvent::sound(tick(1), divisor440),
                                               SpeakerEvent::silence(tick(65536))}));
}

// A sign bit, or a length that rounds above 65535 clock ticks: refused before any wait, even
// while a tone sounds, and the queue is left as it was.
class LengthsRefused : public ToneService, public ::testing::WithParamInterface<float> {};

TEST_P(LengthsRefused, RaiseError5WithoutWaiting) {
    request(440, 5.0f);
    runtime.waitUntil(tick(10));
    EXPECT_EQ(refusal(440, GetParam()), 5);
    EXPECT_EQ(runtime.now(), tick(10));
    expectQueue(0, 156, true);
}

INSTANTIATE_TEST_SUITE_P(ToneLengths, LengthsRefused,
                         ::testing::Values(-0.0f, -1.0f, -fromBits(0x00000001), 65535.5f,
                                           65536.0f, HUGE_VALF), test::NamedByPrintTo());

TEST_F(ToneService, ARefusedFrequencyFirstWaitsForTheSoundingTonesLastTick) {
    request(440, 5.0f);
    runtime.waitUntil(tick(1));
    EXPECT_EQ(refusal(20, 5.0f), 5);
    EXPECT_EQ(runtime.now(), tick(165));
    expectQueue(0, 1, true);
    EXPECT_EQ(host.speakerEvents, std::vector{SpeakerEvent::sound(tick(1), divisor440)});
}

TEST_F(ToneService, TheErrorNamesTheCallersPlace) {
    const std::source_location here = std::source_location::current();
    try {
        requestTone(runtime, 36, 5.0f, here);
        FAIL() << "36 Hz was accepted";
    } catch (const RuntimeErrorRaised& error) {
        EXPECT_EQ(error.code, 5);
        EXPECT_EQ(error.location, codeLocation(here));
    }
}

TEST_F(ToneService, StoppingAnIdlePlayerSoundsNothing) {
    stopTones(runtime);
    expectQueue(0, 0, false);
    EXPECT_TRUE(host.speakerEvents.empty());
}

struct FrequencyCase {
    std::int16_t frequency;
    std::uint16_t divisor;  // 0: refused
};

void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << c.frequency << " Hz"; }

class FrequenciesAndTheirDivisors : public ToneService, public ::testing::WithParamInterface<FrequencyCase> {};

TEST_P(FrequenciesAndTheirDivisors, SoundOrRaiseError5) {
    const FrequencyCase c = GetParam();
    EXPECT_EQ(toneDivisor(c.frequency), c.divisor);
    if (c.divisor == 0) {
        EXPECT_EQ(refusal(c.frequency, 5.0f), 5);
        expectQueue(0, 0, false);
        return;
    }
    request(c.frequency, 5.0f);
    runUntilIdle();
    EXPECT_EQ(host.speakerEvents, (std::vector{SpeakerEvent::sound(tick(1), c.divisor),
                                               SpeakerEvent::silence(tick(166))}));
}

INSTANTIATE_TEST_SUITE_P(
    Tones, FrequenciesAndTheirDivisors,
    ::testing::Values(FrequencyCase{0, 18}, FrequencyCase{37, 32248}, FrequencyCase{440, divisor440},
                      FrequencyCase{1000, divisor1000}, FrequencyCase{32767, 36},
                      FrequencyCase{36, 0}, FrequencyCase{1, 0}, FrequencyCase{-1, 0},
                      FrequencyCase{-32768, 0}), test::NamedByPrintTo());

} // namespace
} // namespace trazolin
