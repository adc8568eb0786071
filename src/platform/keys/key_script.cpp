/*
 * Plays scripted keys into the keyboard queue by step, and spells a key as script text.
 */
#include "platform/keys/key_script.hpp"

#include "runtime/hex.hpp"

namespace trazolin {

ScriptedKeyFeeder::ScriptedKeyFeeder(KeyScript script) : keys_(std::move(script.keys)) {}

void ScriptedKeyFeeder::feed(KeyboardQueue& queue, std::int64_t step) {
    for (; next_ < keys_.size() && keys_[next_].step <= step; ++next_) {
        // `next_` stays on the refused key, so order holds.
        if (!queue.push(keys_[next_].key)) return;
    }
}

std::string keyScriptText(KeyString key) {
    const std::string_view bytes = key.view();
    if (bytes.size() == 1 && keyScriptCharacter(static_cast<unsigned char>(bytes[0]))) {
        return std::string(bytes);
    }
    std::string text;
    for (const char c : bytes) {
        text += "\\x";
        // Byte 13 becomes \x0D; bytes 0 and 72 become \x00\x48.
        appendHex(text, static_cast<unsigned char>(c), 2);
    }
    return text;
}

} // namespace trazolin
