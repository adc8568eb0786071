// Whole runs driven by a key script that the fuzzer writes: every invariant of the pattern
// state must hold after every step, whatever the keys, with tones on or off and however far
// off the screen the keys drive the shape. A breach aborts with the step and the state.
//
// A run starts where a long history of keys could have left it, so that runs stay short and
// the fuzzer tries many of them: the shape anywhere, far beyond the 16-bit range of pixel
// coordinates included, and the pattern at any age, up to steps before its renewal by count.
//
// Input: a flag byte (bit 0: tones on from the first step); the start: the shape's x and y as
// 320 and 240 plus twice a signed 16-bit number (little-endian), and the pattern's step count
// as 117 times a byte; then records of two bytes, a step advance and a key byte:
//   0x00..0x78  one of the seven used keys (byte % 7), typed before the poll of the step reached;
//   0x79..0x7F  a key that ends the run;
//   0x80..0xFF  a heading key (bits 0-1: 8 2 4 6) typed before each of the next
//               8 × (bits 2-6 + 1) steps: a key pressed after every bounce drives the shape
//               past the edge. The step reached moves past them.
// A byte missing from the flag and the start counts as zero.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "animator/invariants.hpp"
#include "animator/keys.hpp"
#include "animator/pattern_state.hpp"
#include "animator/step_loop.hpp"
#include "pressed_keys_host.hpp"
#include "runtime/termination.hpp"

namespace trazolin::fuzz {
namespace {

constexpr std::int64_t longestRun = 1024;
// Steps run after the last scripted key, so that its effect plays out.
constexpr std::int64_t tailSteps = 128;
constexpr std::size_t scriptStart = 6;

// The animator's ending keys, and a key string no keyboard gives.
KeyString endingKey(std::size_t index) {
    return index < keys::ending.size() ? keys::ending[index] : KeyString::character(0xFD);
}

struct Script {
    bool tonesOn = false;
    float x = 320;
    float y = 240;
    float stepCount = 0;  // at most 117 × 255, short of the renewal at 30000
    std::vector<Press> presses;
    std::int64_t lastStep = 0;  // the last step a key is typed at
};

Script decode(const std::uint8_t* data, std::size_t size) {
    const auto byte = [&](std::size_t at) -> std::uint8_t { return at < size ? data[at] : 0; };
    const auto offset = [&](std::size_t at) {
        return 2 * static_cast<std::int16_t>(static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8));
    };
    Script script;
    script.tonesOn = (byte(0) & 1) != 0;
    script.x = static_cast<float>(320 + offset(1));
    script.y = static_cast<float>(240 + offset(3));
    script.stepCount = static_cast<float>(117 * byte(5));
    if (script.tonesOn) script.presses.push_back({1, 1, keys::tones});
    std::int64_t step = 1;
    for (std::size_t at = scriptStart; at + 1 < size && step <= longestRun; at += 2) {
        step += data[at];
        const std::uint8_t key = data[at + 1];
        if (key < 0x79) {
            script.presses.push_back({step, step, keys::used[key % keys::used.size()]});
        } else if (key < 0x80) {
            script.presses.push_back({step, step, endingKey(key - 0x79u)});
        } else {
            const std::int64_t held = 8 * (((key >> 2) & 0x1F) + 1);
            script.presses.push_back({step, step + held - 1, keys::moving[key & 3]});
            step += held;
        }
    }
    for (const Press& press : script.presses) script.lastStep = std::max(script.lastStep, press.last);
    return script;
}

[[noreturn]] void fail(std::int64_t step, const std::string& what, const PatternState& state) {
    std::fprintf(stderr,
                 "step %lld: %s\n  x %.9g y %.9g size %.9g colour %.9g heading \"%s\" toneFlag %g\n"
                 "  turnRate %g shapeKind %g variant %g sizeMin %.9g sizeMax %.9g sizeDelta %g\n"
                 "  pendingKey of %zu bytes, stepCount %.9g\n",
                 static_cast<long long>(step), what.c_str(), state.x, state.y, state.size, state.colour,
                 state.heading.str().c_str(), state.toneFlag, state.turnRate, state.shapeKind, state.variant,
                 state.sizeMin, state.sizeMax, state.sizeDelta, state.pendingKey.size(), state.stepCount);
    std::abort();
}

void check(const PatternState& state, const PressedKeysHost& host, std::int64_t step) {
    if (const std::optional<std::string> breach = findInvariantBreach(state)) fail(step, *breach, state);
    // The key this step's poll returned stays pending exactly when no handler used it.
    const KeyString returned = host.lastReturnedStep == step ? host.lastReturned : KeyString{};
    const KeyString expected = keys::isUsed(returned) ? KeyString{} : returned;
    if (!(state.pendingKey == expected)) fail(step, "pendingKey is not what the poll left", state);
}

void run(const Script& script) {
    PressedKeysHost host(script.presses);
    const auto runtime = std::make_unique<Runtime>(host, RunSettings{0, 0, false});
    PatternState state;
    const std::int64_t steps = std::min(longestRun, script.lastStep + tailSteps);
    std::int64_t step = 0;
    try {
        startUp(state, *runtime);
        state.x = script.x;
        state.y = script.y;
        state.stepCount = script.stepCount;
        check(state, host, step);
        // The step loop's own test: the run ends after the step whose key nothing used.
        while (state.pendingKey.empty() && step < steps) {
            ++step;
            runStep(state, *runtime);
            runtime->finishStep();
            check(state, host, step);
        }
    } catch (const RuntimeErrorRaised& error) {
        // No key and no position may end a run with an error.
        fail(step, "run-time error " + std::to_string(error.code) + " raised", state);
    } catch (const ProgramEnded&) {
        fail(step, "the program ended inside a step", state);
    }
}

} // namespace
} // namespace trazolin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trazolin::fuzz::run(trazolin::fuzz::decode(data, size));
    return 0;
}
