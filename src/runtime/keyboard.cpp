#include "runtime/keyboard.hpp"

namespace trazolin {
namespace {

struct ScanCodeRange {
    std::uint8_t first;
    std::uint8_t last;
};

// Keys without a character code that the animator may see, grouped as the keyboard has them.
constexpr std::array<ScanCodeRange, 17> extendedScanCodes{{
    {0x03, 0x03},  // Ctrl+2
    {0x0F, 0x0F},  // Shift+Tab
    {0x10, 0x19},  // Alt with Q to P
    {0x1E, 0x26},  // Alt with A to L
    {0x2C, 0x32},  // Alt with Z to M
    {0x3B, 0x44},  // F1 to F10
    {0x47, 0x49},  // Home, Up, PgUp
    {0x4B, 0x4B},  // Left
    {0x4D, 0x4D},  // Right
    {0x4F, 0x53},  // End, Down, PgDn, Ins, Del
    {0x54, 0x5D},  // Shift with F1 to F10
    {0x5E, 0x67},  // Ctrl with F1 to F10
    {0x68, 0x71},  // Alt with F1 to F10
    {0x72, 0x77},  // Ctrl with PrtSc, Left, Right, End, PgDn, Home
    {0x78, 0x83},  // Alt with 1 to 0, minus, equals
    {0x84, 0x84},  // Ctrl+PgUp
    {0x85, 0x8C},  // F11, F12, then Shift, Ctrl and Alt with F11 and F12
}};

// A character code the keyboard service sends for a key that has none of its own.
constexpr bool isNoCharacter(std::uint8_t character) {
    // 0xE0 and 0xF0 mark the cursor block and the extra keys of the 101/102-key keyboard, which
    // this host always counts as present; they then give the same strings as their keypad twins.
    return character == 0x00 || character == 0xE0 || character == 0xF0;
}

constexpr bool isCtrlBreak(Keystroke keystroke) {
    return keystroke.character == 0 && keystroke.scanCode == 0;
}

} // namespace

bool isExtendedScanCode(std::uint8_t scanCode) {
    for (const ScanCodeRange& range : extendedScanCodes) {
        if (scanCode >= range.first && scanCode <= range.last) return true;
    }
    return false;
}

std::optional<KeyString> translateKeystroke(Keystroke keystroke) {
    if (!isNoCharacter(keystroke.character)) {
        if (keystroke.character == 0xFD) return std::nullopt;
        return KeyString::character(keystroke.character);
    }
    if (isExtendedScanCode(keystroke.scanCode)) return KeyString::extended(keystroke.scanCode);
    return std::nullopt;
}

bool KeyboardQueue::push(const Entry& entry) {
    if (size() == capacity) return false;
    entries_[tail_ % capacity] = entry;
    ++tail_;
    return true;
}

std::optional<KeyboardQueue::Entry> KeyboardQueue::pop() {
    if (empty()) return std::nullopt;
    const Entry entry = entries_[head_ % capacity];
    ++head_;
    return entry;
}

KeyString takeKeyString(KeyboardQueue& queue) {
    while (const std::optional<KeyboardQueue::Entry> entry = queue.pop()) {
        if (entry->isKeyString) return entry->keyString;
        // Ctrl+Break is skipped over; any other key without a string is simply lost.
        if (isCtrlBreak(entry->keystroke)) continue;
        return translateKeystroke(entry->keystroke).value_or(KeyString{});
    }
    return {};
}

} // namespace trazolin
