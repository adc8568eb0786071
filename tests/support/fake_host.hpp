/*
 * Lets a run play out in memory, with no real waiting, screen, keyboard or speaker. A test sets
 * the fields and scripts the keys, builds a Runtime on the host, and afterwards reads the records.
 * Within the class only waitUntil moves the clock, so times in the records are exact and
 * repeatable. Calls that would block a real run, such as waiting for a prompt key, return at once
 * and are counted instead.
 */
#pragma once
// A host for tests: a virtual clock that each wait jumps forward, scripted keys and standard
// input, and a record of everything the run sent out (speaker, standard output, display).

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/host.hpp"

namespace trazolin::test {

// Equality covers the time as well as the divisor, so an expected event has to match to the
// nanosecond. GoogleTest finds PrintTo by the argument's type and uses it to show events when a
// comparison fails.
struct SpeakerEvent {
    Nanoseconds at = 0;
    std::uint16_t divisor = 0;  // 0: silence
    static SpeakerEvent sound(Nanoseconds at, std::uint16_t divisor) { return {at, divisor}; }
    static SpeakerEvent silence(Nanoseconds at) { return {at, 0}; }
    friend bool operator==(const SpeakerEvent&, const SpeakerEvent&) = default;
    friend void PrintTo(const SpeakerEvent& event, std::ostream* os) {
        if (event.divisor == 0) {
            *os << "silence at " << event.at;
        } else {
            *os << "sound divisor " << event.divisor << " at " << event.at;
        }
    }
};

class FakeHost : public Host {
public:
    // Settable before the run starts.
    bool inputIsConsole = true;
    bool outputIsConsole = true;
    // Separate from the two console flags: a test can keep both streams as consoles and still have
    // nobody there to press a key.
    bool promptAnswerable = true;
    std::optional<std::string> displayRefusal;  // nullopt: takeDisplay succeeds
    std::string standardInput;                  // bytes read one by one, then -1

    // Keys typed before the poll of `step` (or of any later step, once that poll comes).
    void typeKey(std::int64_t step, Keystroke keystroke) {
        // The flag at the front of an entry says which of the two values after it counts;
        // collectKeys reads only that one.
        typed_.push_back({step, KeyboardQueue::Entry{false, keystroke, {}}});
    }
    void typeKeyString(std::int64_t step, KeyString key) {
        typed_.push_back({step, KeyboardQueue::Entry{true, {}, key}});
    }

    // What the run did.
    Nanoseconds clock = 0;
    std::int64_t waits = 0;
    std::vector<SpeakerEvent> speakerEvents;
    std::string standardOutput;
    std::vector<std::pair<std::int64_t, std::string>> returnedKeys;  // (step, key string)
    // Points at the caller's surface, not a copy, so it may be read only while that surface lives.
    // It stays null when the display is refused.
    const DisplaySurface* shownSurface = nullptr;
    int displaysGivenBack = 0;
    int promptKeyWaits = 0;
    int systemStateRestores = 0;
    // Empty until runEnded is called, so a test checks it before reading the pair.
    std::optional<std::pair<Nanoseconds, std::int64_t>> ended;  // (at, steps run)

    std::optional<std::string> takeDisplay(const DisplaySurface& surface) override {
        // A returned text is the reason for refusal; an empty optional means success.
        if (displayRefusal) return displayRefusal;
        shownSurface = &surface;
        return std::nullopt;
    }
    void giveBackDisplay() override { ++displaysGivenBack; }

    Nanoseconds now() override { return clock; }
    void waitUntil(Nanoseconds deadline) override {
        // Counts every call, even one whose deadline has already passed.
        ++waits;
        // The clock never runs backwards: at 100, a deadline of 40 leaves it at 100.
        if (deadline > clock) clock = deadline;
    }

    void collectKeys(KeyboardQueue& queue, std::int64_t step) override {
        // Keys that are due go to the queue in the order they were typed, and the rest move to the
        // front of the list. With keys for steps 0, 5 and 1, the poll of step 1 delivers the first
        // and third and keeps the one for step 5. The write position never passes the read
        // position, so no unread key is overwritten.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < typed_.size(); ++i) {
            const TypedKey& key = typed_[i];
            if (key.step > step) {
                typed_[kept++] = key;
            } else if (key.entry.isKeyString) {
                queue.push(key.entry.keyString);
            } else {
                queue.push(key.entry.keystroke);
            }
        }
        // Cuts off the leftover tail; otherwise delivered keys would come again at the next poll.
        typed_.resize(kept);
    }
    void keyReturned(std::int64_t step, KeyString key) override { returnedKeys.emplace_back(step, key.str()); }

    bool standardInputIsConsole() override { return inputIsConsole; }
    bool standardOutputIsConsole() override { return outputIsConsole; }
    int readStandardInput() override {
        if (inputRead_ >= standardInput.size()) return -1;
        // The cast keeps bytes of 0x80 and above positive, so 0xFF is read as 255 and not as the
        // end mark -1.
        return static_cast<std::uint8_t>(standardInput[inputRead_++]);
    }
    void writeStandardOutput(std::string_view text) override { standardOutput += text; }

    bool canAnswerPrompt() override { return promptAnswerable; }
    void waitForPromptKey() override { ++promptKeyWaits; }

    void sound(Nanoseconds at, std::uint16_t divisor) override {
        // Records the time handed in, not the host's clock, so the event carries the moment the
        // caller gave it.
        speakerEvents.push_back(SpeakerEvent::sound(at, divisor));
    }
    void silence(Nanoseconds at) override { speakerEvents.push_back(SpeakerEvent::silence(at)); }

    void restoreSystemState() override { ++systemStateRestores; }
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override { ended.emplace(at, stepsShown); }

private:
    struct TypedKey {
        std::int64_t step;
        KeyboardQueue::Entry entry;
    };
    std::vector<TypedKey> typed_;
    // Index of the next unread byte. At the end it stays put, so every further read gives -1
    // again.
    std::size_t inputRead_ = 0;
};

} // namespace trazolin::test
