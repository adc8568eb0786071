#include "animator/drift.hpp"

namespace trazolin {
namespace {

constexpr float toneLength = 5.0f;
constexpr std::int16_t lowestPitch = 37;

void setHeading(PatternState& state, char heading) { state.heading = KeyString::character(heading); }

// The jitter of a bounce tone: one draw, r × 50 − 25.
auto pitchJitter(Runtime& runtime) { return exact(runtime.random.next()) * 50 + (-25); }

// The base pitch is worked out only when a tone is asked for.
template <typename Base>
void bounceTone(PatternState& state, Runtime& runtime, const Base& base) {
    if (state.toneFlag != -1) return;
    requestTone(runtime, bouncePitch(base + pitchJitter(runtime)), toneLength);
}

} // namespace

std::int16_t bouncePitch(Exact frequency) {
    const std::int16_t pitch = roundToInt16(frequency);
    return pitch < lowestPitch && pitch != 0 ? lowestPitch : pitch;
}

void drift(PatternState& state, Runtime& runtime) {
    pulseSize(state);
    bounceAtEdges(state, runtime);
    idleCount();
    randomTurn(state, runtime);
    recolour(state, runtime);
}

void pulseSize(PatternState& state) {
    if (state.variant != 1 || state.size == 1) return;
    if (state.sizeDelta == +1) state.size = toSingle(exact(state.size) + 1);
    if (state.sizeDelta == -1) state.size = toSingle(exact(state.size) - 1);
    // Tested after the change: the size passes a bound by one whole step before it turns.
    if (state.size < state.sizeMin || state.size > state.sizeMax) state.sizeDelta = -state.sizeDelta;
}

void bounceAtEdges(PatternState& state, Runtime& runtime) {
    // Four separate tests: at a corner the later one's heading stays.
    const auto x = exact(state.x);
    const auto y = exact(state.y);
    const auto size = exact(state.size);
    if (x >= 640 - size) {
        setHeading(state, '4');
        bounceTone(state, runtime, y + 50);
    }
    if (x <= size) {
        setHeading(state, '6');
        bounceTone(state, runtime, y + 200);
    }
    if (y >= 480 - size) {
        setHeading(state, '8');
        bounceTone(state, runtime, x + 100);
    }
    if (y <= size) {
        setHeading(state, '2');
        bounceTone(state, runtime, x + 250);
    }
}

void idleCount() {
    // A hundred empty passes whose only effect was time: the step's pace stands for it now. It
    // stays as the third of the drift's five parts, so that the phase reads in its own order.
}

void randomTurn(PatternState& state, Runtime& runtime) {
    const float turnRoll = toSingle(exact(runtime.random.next()) * 100);
    float turnThreshold = 0;
    if (state.turnRate == 1) turnThreshold = 99;
    if (state.turnRate == 0) turnThreshold = 75;
    if (!(turnRoll > turnThreshold)) return;
    const float quarterRoll = toSingle(exact(runtime.random.next()) * 4);
    if (quarterRoll <= 1) setHeading(state, '8');
    if (quarterRoll > 1 && quarterRoll <= 2) setHeading(state, '2');
    if (quarterRoll > 2 && quarterRoll <= 3) setHeading(state, '4');
    if (quarterRoll > 3) setHeading(state, '6');
}

void recolour(PatternState& state, Runtime& runtime) {
    const float recolourRoll = toSingle(exact(runtime.random.next()) * 2);
    if (recolourRoll > 1) state.colour = toSingle(exact(runtime.random.next()) * 14 + 1);
}

} // namespace trazolin
