// The animator driven through the run-time on a fake host: start-up, keys, renewals, drawing
// and drift, and their random draws in order.

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <set>

#include "animator/drift.hpp"
#include "animator/keys.hpp"
#include "animator/pattern_state.hpp"
#include "animator/shapes.hpp"
#include "animator/step_loop.hpp"
#include "fake_host.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

using test::FakeHost;

// Turns a float into its raw bits, so that an expected value is matched exactly and a failed check
// shows the pattern to copy.
std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// The host stands before the run-time on purpose: members are built in the order they are declared
// and destroyed in reverse, so the host exists before the Runtime is handed it and outlives it.
struct AnimatorRun {
    explicit AnimatorRun(RunSettings settings = {0, 0, false}) : runtime(std::make_unique<Runtime>(host, settings)) {}
    FakeHost host;
    std::unique_ptr<Runtime> runtime;
    PatternState state;

    void start() { startUp(state, *runtime); }
    // Runs whole steps, runStep and then finishStep, as the animator's loop does, but without
    // looking at pendingKey: a key that would end a run does not stop this loop.
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            runStep(state, *runtime);
            runtime->finishStep();
        }
    }
    // Steps are numbered from 1: a key typed for step 5 is read in the fifth step, after steps(4)
    // has run without it. Keys may be queued before start().
    void key(std::int64_t step, std::string_view key) { host.typeKeyString(step, KeyString::fromBytes(key)); }
    std::int64_t step() const { return runtime->stepsRun(); }
    // Random draws made since `seed`.
    int drawsSince(std::uint32_t seed) const {
        // Walks a second generator on from the given seed until its state equals the run's, and
        // the number of moves is the number of draws. The run's own generator is only read. Equal
        // states give 0, and the largest count that can be found is 999.
        RandomSource source;
        source.seed = seed;
        for (int draws = 0; draws < 1000; ++draws, source.next()) {
            if (source.seed == runtime->random.seed) return draws;
        }
        // No expected count is negative, so a run that started from another seed fails the check
        // instead of passing by chance.
        return -1;
    }
    // Returns positions, not just a count, so that two pictures can be compared pixel for pixel.
    std::set<std::pair<int, int>> pixelsOfColour(std::uint8_t colour) const {
        std::set<std::pair<int, int>> pixels;
        for (int y = 0; y < DisplaySurface::height; ++y)
            for (int x = 0; x < DisplaySurface::width; ++x)
                if (runtime->surface.pixel(x, y) == colour) pixels.emplace(x, y);
        return pixels;
    }
    // Colour 0 is the background here, so a shape drawn in it would not be counted.
    std::size_t pixelsSet() const {
        std::size_t count = 0;
        for (const auto pixel : runtime->surface.pixels()) count += pixel != 0;
        return count;
    }
};

TEST(StartUp, TheFirstPatternIsAlwaysTheSame) {
    AnimatorRun run;
    run.start();
    const PatternState& s = run.state;
    EXPECT_EQ(s.size, 10.0f);
    EXPECT_EQ(s.turnRate, 1.0f);
    EXPECT_EQ(s.shapeKind, 1.0f);
    EXPECT_EQ(s.variant, 0.0f);
    // The bounds are compared by their bits because they have no short decimal form; they are
    // about 8.02 and 156.75.
    EXPECT_EQ(bitsOf(s.sizeMin), 0x41004FCAu);
    EXPECT_EQ(bitsOf(s.sizeMax), 0x431CC126u);
    EXPECT_EQ(s.x, 320.0f);
    EXPECT_EQ(s.y, 240.0f);
    EXPECT_EQ(s.colour, 1.0f);
    EXPECT_EQ(s.heading, "5");
    EXPECT_EQ(s.toneFlag, 1.0f);
    EXPECT_EQ(s.sizeDelta, 1.0f);
    // The number of draws matters as much as the values: one draw more or less in start-up would
    // shift every later random choice of the run.
    EXPECT_EQ(run.drawsSince(RandomSource::startSeed), 6);
    EXPECT_NE(run.host.shownSurface, nullptr);
}

TEST(StartUp, AnotherSeedDrawsItsPatternFromThere) {
    RunSettings settings{0, 0, false};
    settings.seed = 7;
    AnimatorRun run(settings);
    run.start();
    // Counting from 7 gives six only if start-up took the seed from the settings; from the usual
    // start the walk would be expected to end in -1.
    EXPECT_EQ(run.drawsSince(7), 6);
}

TEST(StartUp, TonesAtStartSwitchTheBounceTonesOnBeforeTheFirstStep) {
    RunSettings settings{0, 0, false};
    settings.tonesAtStart = true;
    AnimatorRun run(settings);
    run.start();
    EXPECT_EQ(run.state.toneFlag, -1.0f);
    // Switching the tones on takes no draw, so the same seed gives the same pattern with or
    // without the setting.
    EXPECT_EQ(run.drawsSince(RandomSource::startSeed), 6);
}

TEST(StartUp, TheFirstStepsDrawTheCircleInColour1ThenColour12) {
    AnimatorRun run;
    run.start();
    run.steps(1);
    // Radius 10 around (320, 240): 56 pixels, the top row 230 holding columns 317..323.
    const auto first = run.pixelsOfColour(1);
    EXPECT_EQ(first.size(), 56u);
    for (int x = 317; x <= 323; ++x) EXPECT_TRUE(first.contains({x, 230})) << x;
    EXPECT_EQ(run.pixelsSet(), 56u);
    // The heading is "5", so the circle has not moved, and the new colour covers all the old
    // pixels: the total stays 56.
    run.steps(1);
    EXPECT_EQ(run.pixelsOfColour(12), first);  // the same circle, redrawn over itself
    EXPECT_EQ(run.pixelsSet(), 56u);
}

TEST(MapSize, EachTestSeesWhatTheOneBeforeLeft) {
    // Guards the order of the comparisons. If 0 were tested before 1 on the changed value, a drawn
    // 0 would become 1 and then 10.
    for (const auto& [drawn, mapped] : {std::pair{0.0f, 1.0f}, {1.0f, 10.0f}, {2.0f, 100.0f}}) {
        PatternState state;
        state.size = drawn;
        mapSize(state);
        EXPECT_EQ(state.size, mapped) << drawn;
    }
}

TEST(Renewal, ComesEvery30000StepsAndClearsTheScreen) {
    AnimatorRun run;
    run.start();
    run.steps(29999);
    EXPECT_EQ(run.state.stepCount, 29999.0f);
    EXPECT_GT(run.pixelsSet(), 0u);
    run.steps(1);
    EXPECT_EQ(run.state.stepCount, 0.0f);
    // A second full period shows that the count restarts at 0 in the renewing step itself: the
    // next renewal falls on step 60000, not a step later.
    run.steps(30000);
    EXPECT_EQ(run.state.stepCount, 0.0f);
    EXPECT_EQ(run.step(), 60000);
}

TEST(Renewal, KeyNRenewsAtOnceAndRestartsTheCount) {
    AnimatorRun run;
    run.key(100, "n");
    run.start();
    run.steps(100);
    EXPECT_EQ(run.state.stepCount, 0.0f);
    // The key is also taken over as the heading, although "n" is no direction;
    // HeadingNDrawsNothingAndStaysPut shows what that does to the drawing.
    EXPECT_EQ(run.state.heading, "n");
    EXPECT_TRUE(run.state.pendingKey.empty());
    // The count now runs from step 100, so the next renewal is due in step 30100 and not in step
    // 30000.
    run.steps(29999);
    EXPECT_EQ(run.state.stepCount, 29999.0f);
    run.steps(1);
    EXPECT_EQ(run.state.stepCount, 0.0f);
}

TEST(Renewal, KeyNInTheStepThatReachesTheCountRenewsOnce) {
    AnimatorRun withKey;
    AnimatorRun withoutKey;
    withKey.key(30000, "n");
    for (AnimatorRun* run : {&withKey, &withoutKey}) {
        run->start();
        run->steps(30000);
    }
    // A second renewal would take six more draws, so equal seeds show that the key and the count
    // together caused just one.
    EXPECT_EQ(withKey.runtime->random.seed, withoutKey.runtime->random.seed);
    EXPECT_EQ(withKey.state.stepCount, 0.0f);
}

TEST(Renewal, KeepsPositionColourHeadingAndTones) {
    AnimatorRun run;
    run.start();
    // These values all differ from those start-up gives, so a renewal that reset one of them would
    // be noticed. The fraction in the colour would also show up a rounding.
    run.state.x = 100;
    run.state.y = 50;
    run.state.colour = 7.25f;
    run.state.heading = KeyString::character('6');
    run.state.toneFlag = -1;
    renewPattern(run.state, *run.runtime);
    EXPECT_EQ(run.state.x, 100.0f);
    EXPECT_EQ(run.state.y, 50.0f);
    EXPECT_EQ(run.state.colour, 7.25f);
    EXPECT_EQ(run.state.heading, "6");
    EXPECT_EQ(run.state.toneFlag, -1.0f);
    EXPECT_EQ(run.state.sizeDelta, 1.0f);
    EXPECT_EQ(run.pixelsSet(), 0u);
    EXPECT_EQ(run.drawsSince(0xC6555E), 6);  // the six draws after start-up's six
}

TEST(KeysOfTheStepLoop, UnusedKeysEndTheRunAfterTheirStep) {
    for (const bool renewalDue : {false, true}) {
        std::vector<std::string> ending{"\xfd"};  // and one key string no keyboard gives
        for (const KeyString& key : keys::ending) ending.push_back(key.str());
        for (const std::string& key : ending) {
            const std::int64_t keyStep = renewalDue ? 30000 : 5;
            AnimatorRun run;
            run.key(keyStep, key);
            // The animator returns when it finds a key it has no use for, and runProgram then runs
            // the termination sequence with code 0, which gives exitNormal.
            const int status = runProgram(*run.runtime, [&] { runAnimator(run.state, *run.runtime); });
            EXPECT_EQ(status, exitNormal);
            EXPECT_EQ(run.step(), keyStep);
            // The unused key stays in pendingKey, and that is what ends the loop; a used key is
            // cleared from it.
            EXPECT_EQ(run.state.pendingKey, key);
            // The step still ran whole: a renewal due in it happened.
            EXPECT_EQ(run.state.stepCount, renewalDue ? 0.0f : static_cast<float>(keyStep));
            ASSERT_TRUE(run.host.ended);
            EXPECT_EQ(run.host.ended->second, keyStep);
            // Whatever way the run ends, the termination sequence runs once, so the display is
            // given back once.
            EXPECT_EQ(run.host.displaysGivenBack, 1);
        }
    }
}

TEST(KeysOfTheStepLoop, UsedKeysAreConsumed) {
    // Each used key, with the heading it gives and the move that heading makes in the key's own
    // step (before any turn at random): "n" and "c" draw nothing new, "c" leaves the heading be.
    struct Case {
        const char* key;
        const char* heading;
        int right, down;
        float toneFlag;
    };
    for (const bool renewalDue : {false, true}) {
        for (const Case c : {Case{"8", "8", 0, -1, 1}, Case{"2", "2", 0, 1, 1}, Case{"4", "4", -1, 0, 1},
                             Case{"6", "6", 1, 0, 1}, Case{"5", "5", 0, 0, 1}, Case{"n", "n", 0, 0, 1},
                             Case{"c", "5", 0, 0, -1}}) {
            AnimatorRun run;
            const int keyStep = renewalDue ? 30000 : 5;
            run.key(keyStep, c.key);
            run.start();
            run.steps(keyStep - 1);
            // The steps before may have turned or moved the shape. Putting it back at rest in the
            // middle makes the last step's move depend on the key alone: "8" must lead to (320,
            // 239).
            run.state.heading = KeyString::character('5');
            run.state.x = 320;  // far from every edge, so no bounce overrules the key
            run.state.y = 240;
            run.state.turnRate = 1;
            run.steps(1);
            EXPECT_TRUE(run.state.pendingKey.empty()) << c.key;
            EXPECT_EQ(run.state.toneFlag, c.toneFlag) << c.key;
            // The draws after these steps turn no shape at random.
            EXPECT_EQ(run.state.heading, KeyString::fromBytes(c.heading)) << c.key;
            // A scatter, which a renewal may bring, has no shape to move.
            if (run.state.shapeKind != 2) {
                EXPECT_EQ(run.state.x, 320.0f + static_cast<float>(c.right)) << c.key;
                EXPECT_EQ(run.state.y, 240.0f + static_cast<float>(c.down)) << c.key;
            }
            // The count is 0 after a renewal of either cause; otherwise it is 5, the steps since
            // the start.
            EXPECT_EQ(run.state.stepCount == 0, renewalDue || std::string_view(c.key) == "n") << c.key;
        }
    }
}

TEST(KeysOfTheStepLoop, CTwiceTurnsTonesOnAndOffAgain) {
    AnimatorRun run;
    run.key(2, "c");
    run.key(3, "c");
    run.start();
    run.steps(2);
    EXPECT_EQ(run.state.toneFlag, -1.0f);
    run.steps(1);
    EXPECT_EQ(run.state.toneFlag, 1.0f);
}

// A pattern set up by hand, far from every edge, with tones off.
PatternState patternOf(float shapeKind, float variant, float size) {
    // Fields not set here, such as the step count and the pending key, keep their defaults.
    PatternState state;
    state.x = 320;
    state.y = 240;
    state.size = size;
    state.colour = 3;
    state.heading = KeyString::character('6');
    state.toneFlag = 1;
    state.turnRate = 1;
    state.shapeKind = shapeKind;
    state.variant = variant;
    // The range is just the size itself; tests that depend on the bounds set their own.
    state.sizeMin = size;
    state.sizeMax = size;
    state.sizeDelta = 1;
    return state;
}

TEST(DrawAndMove, RandomDrawsOfEachKind) {
    struct Case {
        float shapeKind, variant;
        int draws;
    };
    // Squares and circles take no random numbers, pulsing or not, while a scattered line takes
    // four and a scattered circle three. A change here would alter every later choice of a run
    // with the same seed.
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 1, 0}, Case{2, 0, 4}, Case{2, 1, 3}}) {
        AnimatorRun run;
        run.start();
        run.state = patternOf(c.shapeKind, c.variant, 10);
        const std::uint32_t seed = run.runtime->random.seed;
        drawAndMove(run.state, *run.runtime);
        EXPECT_EQ(run.drawsSince(seed), c.draws) << c.shapeKind << "/" << c.variant;
        // Heading "6" moves a shape one pixel to the right, but a scatter has no position to move
        // and leaves x alone.
        EXPECT_EQ(run.state.x, c.shapeKind == 2 ? 320.0f : 321.0f);
    }
}

TEST(DrawAndMove, TheSquareIsDrawnAfterTheMove) {
    AnimatorRun run;
    run.start();
    run.state = patternOf(0, 0, 10);
    drawAndMove(run.state, *run.runtime);
    // After the move the centre is (321, 240), so the outline spans columns 311 to 331 and rows
    // 230 to 250: 4 sides of 20 pixels make 80. Drawn before the move, it would have touched
    // column 310.
    EXPECT_EQ(run.pixelsOfColour(3).size(), 80u);
    EXPECT_EQ(run.runtime->surface.pixel(311, 230), 3);
    EXPECT_EQ(run.runtime->surface.pixel(331, 250), 3);
    EXPECT_EQ(run.runtime->surface.pixel(310, 230), 0);
}

TEST(DrawAndMove, HeadingNDrawsNothingAndStaysPut) {
    for (const float kind : {0.0f, 1.0f}) {
        AnimatorRun run;
        run.start();
        run.state = patternOf(kind, 0, 10);
        run.state.heading = KeyString::character('n');
        drawAndMove(run.state, *run.runtime);
        // This differs from heading "5", which also stays put but still draws its circle.
        EXPECT_EQ(run.pixelsSet(), 0u);
        EXPECT_EQ(run.state.x, 320.0f);
    }
}

TEST(Drift, RandomDrawsOfEachBranch) {
    // Turn roll, then recolour roll: one draw each, one more for each that comes true.
    AnimatorRun run;
    run.start();
    for (int i = 0; i < 2000; ++i) {
        // drift changes the state, so each round starts afresh, far from the edges and with tones
        // off: no bounce can add a draw of its own.
        run.state = patternOf(0, 0, 10);
        const std::uint32_t seed = run.runtime->random.seed;
        // A copy of the generator foretells the rolls without using up the run's own numbers.
        RandomSource preview = run.runtime->random;
        // The product is rounded to single precision before the comparison, since a value barely
        // above 99 can round down to 99 and then does not count as a turn.
        const bool turns = toSingle(exact(preview.next()) * 100) > 99;
        // The extra number a turn uses comes before the recolour roll, so it has to be skipped for
        // the next roll to match.
        if (turns) preview.next();
        const bool recolours = toSingle(exact(preview.next()) * 2) > 1;
        drift(run.state, *run.runtime);
        // Each bool adds 0 or 1, so a drift takes two to four draws.
        EXPECT_EQ(run.drawsSince(seed), 2 + turns + recolours);
    }
}

TEST(Drift, SizePulsesPastEachBoundBeforeItTurns) {
    PatternState state = patternOf(0, 1, 10);
    state.sizeMin = std::bit_cast<float>(0x41004FCAu);  // ≈ 8.02
    state.sizeMax = std::bit_cast<float>(0x431CC126u);  // ≈ 156.75
    std::vector<float> sizes;
    for (int i = 0; i < 300; ++i) {
        pulseSize(state);
        sizes.push_back(state.size);
    }
    std::vector<float> expected;
    // The size goes one step beyond a bound before it turns: 156 is still below 156.75, 157 is
    // above it, and the next size is 156. On the way down 8 is below 8.02, so 9 follows. The two
    // sweeps make 147 + 149 = 296 sizes, and the last loop fills in the remaining four.
    for (int s = 11; s <= 157; ++s) expected.push_back(static_cast<float>(s));
    for (int s = 156; s >= 8; --s) expected.push_back(static_cast<float>(s));
    for (int s = 9; expected.size() < sizes.size(); ++s) expected.push_back(static_cast<float>(s));
    EXPECT_EQ(sizes, expected);
}

TEST(Drift, SizeFlipsWhenTheRangeLiesAboveIt) {
    PatternState state = patternOf(0, 1, 10);
    state.sizeMin = 12.5f;
    state.sizeMax = 150;
    std::vector<float> sizes;
    for (int i = 0; i < 6; ++i) {
        pulseSize(state);
        sizes.push_back(state.size);
    }
    // The first step gives 11, still below 12.5, so the direction flips; 10 is below it too and
    // flips it back. The size therefore swings between two values and never climbs into its range.
    EXPECT_EQ(sizes, (std::vector<float>{11, 10, 11, 10, 11, 10}));
}

TEST(Drift, SizeOneNeverPulses) {
    PatternState state = patternOf(0, 1, 1);
    // With a step of +1 the size would become 2 if size 1 were not exempt.
    state.sizeMin = 1.5f;
    pulseSize(state);
    EXPECT_EQ(state.size, 1.0f);
}

TEST(Drift, CornerBounceKeepsTheLaterHeadingAndSoundsTheRightEdgeFirst) {
    AnimatorRun run;
    run.start();
    run.state = patternOf(0, 0, 10);
    // With size 10 the shape touches column 640 and row 480 at once, so both the right and the
    // bottom edge answer.
    run.state.x = 630;
    run.state.y = 470;
    run.state.toneFlag = -1;
    const std::uint32_t seed = run.runtime->random.seed;
    bounceAtEdges(run.state, *run.runtime);
    // The right edge first sets "4", then the bottom edge overrules it with "8".
    EXPECT_EQ(run.state.heading, "8");
    EXPECT_EQ(run.drawsSince(seed), 2);
    // Both tones fit without a wait: at the second request one tone waits and none sounds, which
    // is below the limit of two, and no player tick has come yet.
    ASSERT_EQ(run.runtime->tones.waitingCount(), 2);
    // The player takes them in order: right edge at y + 50 ± 25, bottom edge at x + 100 ± 25.
    run.runtime->waitUntil(toneTickTime(0, 400));
    ASSERT_GE(run.host.speakerEvents.size(), 2u);
    // Turns the divisor back into a pitch. The expected centres are 470 + 50 = 520 and 630 + 100 =
    // 730; the tolerance is the random 25 plus 1 for rounding the pitch and cutting the divisor to
    // a whole number.
    const double first = static_cast<double>(timerHz) / run.host.speakerEvents[0].divisor;
    const double second = static_cast<double>(timerHz) / run.host.speakerEvents[1].divisor;
    EXPECT_NEAR(first, 520, 26);
    EXPECT_NEAR(second, 730, 26);
}

TEST(Drift, TonesOffDrawNothingForABounce) {
    AnimatorRun run;
    run.start();
    run.state = patternOf(0, 0, 10);
    run.state.x = 630;
    const std::uint32_t seed = run.runtime->random.seed;
    bounceAtEdges(run.state, *run.runtime);
    EXPECT_EQ(run.state.heading, "4");
    // The pitch is drawn only when the tone is wanted, so switching tones on or off changes the
    // random numbers that follow a bounce.
    EXPECT_EQ(run.drawsSince(seed), 0);
    EXPECT_EQ(run.runtime->tones.waitingCount(), 0);
}

TEST(Drift, APitchBelowTheSpeakersRangeIsRaised) {
    struct Case {
        Exact frequency;
        std::int16_t pitch;
    };
    // The value is rounded first, halves to even, and then limited: 36.4 gives 36 and is raised to
    // 37, 520.5 gives 520. A rounded 0 is kept, since toneDivisor takes it as a silent pause;
    // other pitches below 37 would make requestTone raise a run-time error.
    for (const Case c : {Case{exact(36.4f), 37}, Case{exact(1), 37}, Case{exact(-5), 37},
                         Case{exact(0.4f), 0}, Case{exact(-0.5f), 0}, Case{exact(37), 37},
                         Case{exact(520.5f), 520}, Case{exact(40000), 32767}, Case{exact(-40000), 37}}) {
        EXPECT_EQ(bouncePitch(c.frequency), c.pitch);
    }
}

TEST(Drift, ABounceAtTheTopOfTheRightEdgeNeverEndsTheRun) {
    // A scatter pattern sitting at the right edge with y = 2 asks for a tone every step, and
    // about one in five would round below the speaker's range.
    AnimatorRun run;
    run.start();
    // A scatter does not move, so it stays at the edge and bounces in step after step.
    run.state = patternOf(2, 0, 10);
    run.state.x = 635;
    run.state.y = 2;
    run.state.toneFlag = -1;
    EXPECT_NO_THROW(run.steps(200));
    for (const auto& event : run.host.speakerEvents) {
        if (event.divisor != 0) {
            // 37 Hz is the lowest pitch that sounds and has the largest divisor, 1193180 / 37 cut
            // to 32248.
            EXPECT_LE(event.divisor, timerHz / 37);
        }
    }
}

TEST(Drift, RecolouringNeverGivesColourZero) {
    AnimatorRun run;
    run.start();
    PatternState state = patternOf(0, 0, 10);
    for (int i = 0; i < 20000; ++i) {
        recolour(state, *run.runtime);
        EXPECT_GE(state.colour, 1.0f);
        // Colours carry a fraction and are rounded for drawing: 14.6 is below 15 but draws in
        // colour 15. Rounding to 0 would draw in the background colour, which the lower bound of 1
        // rules out.
        EXPECT_LT(state.colour, 15.0f);
        const auto number = roundToInt16(exact(state.colour));
        EXPECT_TRUE(number >= 1 && number <= 15);
    }
}

} // namespace
} // namespace trazolin

namespace trazolin {
namespace {

TEST(FarPositions, AShapeDrivenPastTheSixteenBitRangeKeepsRunning) {
    // "6" pressed again after every bounce drives the shape a pixel a step off the right edge;
    // with tones on, every step asks for a tone.
    for (const float kind : {0.0f, 1.0f}) {
        AnimatorRun run;
        run.key(1, "c");
        run.start();
        // This pattern is held until the renewal in step 30000 draws another.
        run.state.shapeKind = kind;
        run.state.variant = 0;
        run.state.turnRate = 1;
        EXPECT_NO_THROW(for (int step = 1; step <= 40000; ++step) {
            // Step 1 belongs to the "c" that switches the tones on. From step 2 on, "6" replaces
            // the "4" that the bounce of the step before has set.
            if (step > 1) run.key(step, "6");
            run.steps(1);
        });
        // The shape starts at 320 and makes at most 39999 moves, so x can reach 40319; the bound
        // of 37767 lies well past the largest 16-bit value.
        EXPECT_GT(run.state.x, 32767.0f + 5000);
        EXPECT_EQ(run.state.toneFlag, -1.0f);
    }
}

TEST(FarPositions, BoxesAndCirclesAroundTheWrapOfPixelCoordinates) {
    AnimatorRun run;
    run.start();
    // With a reach of 100 pixels the first four centres put a shape across or right beside the
    // 16-bit limit: 32757 + 100 = 32857 wraps to -32679. 1.0e7 wraps to -27008, far off the
    // screen.
    for (const float x : {32757.0f, 32767.0f, 32768.0f, -32768.0f, 65856.0f, 1.0e7f}) {
        for (const float kind : {0.0f, 1.0f}) {
            run.state = patternOf(kind, 0, 100);
            run.state.x = x;
            run.state.heading = KeyString::character('5');
            EXPECT_NO_THROW(drawAndMove(run.state, *run.runtime));
        }
    }
    // 65856 wraps onto column 320: the figures read the low 16 bits of a coordinate.
    EXPECT_GT(run.pixelsSet(), 0u);
}

} // namespace
} // namespace trazolin
