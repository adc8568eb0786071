// The step loop allocates nothing: every global operator new of this binary is counted, and
// 100 000 steps of each kind of pattern run through the real run-time with the count armed.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "animator/pattern_state.hpp"
#include "animator/step_loop.hpp"
#include "runtime/quiet_host.hpp"
#include "runtime/runtime.hpp"
#include "runtime/termination.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* memory = alignment > alignof(std::max_align_t)
                       ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                       : std::malloc(size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace trazolin {
namespace {

// Counts the allocations made from its construction to its end, however that comes.
class AllocationCount {
public:
    explicit AllocationCount(long& total) : total_(total) {
        allocations = 0;
        counting = true;
    }
    ~AllocationCount() {
        counting = false;
        total_ = allocations.load();
    }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

private:
    long& total_;
};

// Takes no time and keeps nothing: keys come from a fixed list, standard input from a fixed
// string, and whatever the run sends out is dropped.
class KeyTypingHost final : public QuietHost {
public:
    // Every `keyInterval` steps the next of `keys` is typed; 0 for no keys.
    KeyTypingHost(std::string_view keys, int keyInterval) : keys_(keys), keyInterval_(keyInterval) {}

    void collectKeys(KeyboardQueue& queue, std::int64_t step) override {
        if (keyInterval_ == 0 || step % keyInterval_ != 0) return;
        queue.push(KeyString::character(static_cast<std::uint8_t>(keys_[nextKey_])));
        nextKey_ = (nextKey_ + 1) % keys_.size();
    }
    // Redirected input gives the keys one a poll, over and over.
    int readStandardInput() override {
        const char key = keys_[nextKey_];
        nextKey_ = (nextKey_ + 1) % keys_.size();
        return static_cast<std::uint8_t>(key);
    }
    void sound(Nanoseconds, std::uint16_t) override { ++sounds; }

    int sounds = 0;

private:
    std::string_view keys_;
    int keyInterval_;
    std::size_t nextKey_ = 0;
};

constexpr int stepsPerRun = 100'000;
// Heading keys and "c": the pattern's kind stays, the shape moves, bounces and sounds.
constexpr std::string_view steeringKeys = "6c2848c56c4";

struct HeldPattern {
    const char* name;
    float shapeKind;
    float variant;
    float size;
};

struct PatternRun {
    HeldPattern pattern;
    bool withKeys;
    bool tonesOn;
};

std::string runName(const testing::TestParamInfo<PatternRun>& info) {
    const PatternRun& run = info.param;
    return std::string(run.pattern.name) + (run.withKeys ? "_keys" : "_noKeys") +
           (run.tonesOn ? "_tonesOn" : "_tonesOff");
}

class PatternsHeldForAWholeRun : public testing::TestWithParam<PatternRun> {};

TEST_P(PatternsHeldForAWholeRun, AllocateNothingPerStep) {
    const PatternRun& run = GetParam();
    KeyTypingHost host(steeringKeys, run.withKeys ? 37 : 0);
    Runtime runtime(host, RunSettings{500, 0, false});
    PatternState state;
    startUp(state, runtime);
    state.shapeKind = run.pattern.shapeKind;
    state.variant = run.pattern.variant;
    state.size = run.pattern.size;
    drawSizeRange(state, runtime);
    state.toneFlag = run.tonesOn ? -1 : +1;
    state.heading = KeyString::character('6');  // on its way to the first bounce

    long counted = -1;
    {
        const AllocationCount count(counted);
        for (int step = 0; step < stepsPerRun; ++step) {
            state.stepCount = 1;  // no renewal: the pattern keeps its kind
            runStep(state, runtime);
            runtime.finishStep();
        }
    }
    EXPECT_EQ(counted, 0);
    // The run did what it was meant to: it held its pattern, and it bounced with tones on.
    EXPECT_EQ(state.shapeKind, run.pattern.shapeKind);
    if (run.tonesOn && run.pattern.shapeKind != 2) {
        EXPECT_GT(host.sounds, 0);
    }
}

std::vector<PatternRun> everyPatternRun() {
    const HeldPattern patterns[] = {
        {"squares1", 0, 0, 1},         {"squares10", 0, 0, 10},   {"squares100", 0, 0, 100},
        {"circles1", 1, 0, 1},         {"circles10", 1, 0, 10},   {"circles100", 1, 0, 100},
        {"pulsingSquares10", 0, 1, 10}, {"pulsingCircles100", 1, 1, 100},
        {"scatteredLines", 2, 0, 10},  {"scatteredCircles", 2, 1, 10},
    };
    std::vector<PatternRun> runs;
    for (const HeldPattern& pattern : patterns) {
        for (const bool withKeys : {false, true}) {
            for (const bool tonesOn : {false, true}) runs.push_back({pattern, withKeys, tonesOn});
        }
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(StepLoop, PatternsHeldForAWholeRun, testing::ValuesIn(everyPatternRun()), runName);

// Renewals by count and by "n", through the step loop as the animator runs it, with keys from
// the keyboard and from redirected standard input, until the step limit ends the run.
TEST(StepLoop, RenewalsAndEveryKeySourceAllocateNothingPerStep) {
    const std::string keyboardKeys = "6n2c8n4c5";
    // One key a poll: mostly steering, now and then a renewal.
    const std::string inputKeys = std::string(500, '6') + "n" + std::string(500, '2') + "c" +
                                  std::string(500, '4') + "n" + std::string(500, '8') + "c";
    for (const bool fromStandardInput : {false, true}) {
        KeyTypingHost host(fromStandardInput ? inputKeys : keyboardKeys, fromStandardInput ? 1 : 4999);
        Runtime runtime(host, RunSettings{500, stepsPerRun, fromStandardInput});
        PatternState state;
        long counted = -1;
        const int status = runProgram(runtime, [&] {
            startUp(state, runtime);
            const AllocationCount count(counted);
            while (state.pendingKey.empty()) {
                runStep(state, runtime);
                runtime.finishStep();
            }
        });
        const char* source = fromStandardInput ? "standard input" : "keyboard";
        EXPECT_EQ(status, exitNormal) << source;
        EXPECT_EQ(runtime.stepsRun(), stepsPerRun) << source << ": a key ended the run early";
        EXPECT_EQ(counted, 0) << source;
    }
}

TEST(CountingAllocator, SeesAnAllocation) {
    long counted = -1;
    {
        const AllocationCount count(counted);
        const std::string longer(100, 'x');
        EXPECT_EQ(longer.size(), 100u);
    }
    EXPECT_EQ(counted, 1);
}

} // namespace
} // namespace trazolin
