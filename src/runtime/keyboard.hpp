#pragma once
// Key strings, the keyboard queue that the host fills and the translation of keystrokes into
// key strings that pollKey hands to the animator.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/library_fallbacks.hpp"

namespace trazolin {

// "" for no key, one byte for a key with a character code, two (0, scan code) for one without.
// Held inline: polling never allocates.
class KeyString {
public:
    constexpr KeyString() = default;
    static constexpr KeyString character(std::uint8_t code) { return KeyString(1, code, 0); }
    static constexpr KeyString extended(std::uint8_t scanCode) { return KeyString(2, 0, scanCode); }
    // From bytes as they stand; at most two are kept.
    static constexpr KeyString fromBytes(std::string_view bytes) {
        KeyString key;
        key.length_ = static_cast<std::uint8_t>(bytes.size() < 2 ? bytes.size() : 2);
        for (std::size_t i = 0; i < key.length_; ++i) key.bytes_[i] = bytes[i];
        return key;
    }

    constexpr bool empty() const { return length_ == 0; }
    constexpr std::size_t size() const { return length_; }
    constexpr std::string_view view() const { return {bytes_.data(), length_}; }
    std::string str() const { return std::string(view()); }

    // Bytes past the length are always zero, so the whole word compares.
    friend constexpr bool operator==(const KeyString& a, const KeyString& b) { return a.word() == b.word(); }
    friend constexpr bool operator==(const KeyString& a, std::string_view b) { return a.view() == b; }

private:
    constexpr KeyString(std::uint8_t length, char first, char second)
        : length_(length), bytes_{first, second} {}
    constexpr std::uint32_t word() const { return bitCast<std::uint32_t>(*this); }

    // One aligned word, copied and compared whole: a key written byte by byte and read back
    // as a word would stall the step that reads it.
    alignas(std::uint32_t) std::uint8_t length_ = 0;
    std::array<char, 2> bytes_{};
    std::uint8_t spare_ = 0;
};

// What the keyboard delivers: a character code (0 for none) and a PC scan code.
struct Keystroke {
    std::uint8_t character = 0;
    std::uint8_t scanCode = 0;
    friend bool operator==(Keystroke, Keystroke) = default;
};

// The key string a keystroke gives; nullopt when it is dropped. Ctrl+Break (0, 0) is dropped
// too, and pollKey then goes on with the next keystroke.
std::optional<KeyString> translateKeystroke(Keystroke keystroke);
// Whether an extended scan code stands in the table of keys that give a two-byte string.
bool isExtendedScanCode(std::uint8_t scanCode);

// Keystrokes in the order typed, and key strings that join the queue ready-made (a key script):
// those are handed out as they stand. A fixed ring: filling it never allocates; a key typed into
// a full queue is lost, as on a full keyboard buffer.
class KeyboardQueue {
public:
    struct Entry {
        bool isKeyString = false;  // a ready-made key string, handed out as it stands
        Keystroke keystroke;
        KeyString keyString;
    };
    static constexpr std::size_t capacity = 256;

    bool push(Keystroke keystroke) { return push(Entry{false, keystroke, {}}); }
    bool push(KeyString keyString) { return push(Entry{true, {}, keyString}); }
    std::optional<Entry> pop();
    void clear() { head_ = tail_ = 0; }
    bool empty() const { return head_ == tail_; }
    std::size_t size() const { return tail_ - head_; }

private:
    bool push(const Entry& entry);
    std::array<Entry, capacity> entries_{};
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
};

// One poll: the oldest entry's key string, "" when the queue is empty. Ctrl+Break is skipped
// over to the next entry; any other keystroke that gives no string is lost and the poll gives "".
KeyString takeKeyString(KeyboardQueue& queue);

} // namespace trazolin
