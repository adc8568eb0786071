#pragma once
// Key scripts: lines of `STEP KEY` that replay key strings (--keys) and record the ones polls
// returned (--record-keys). STEP is the step before whose poll the key joins the keyboard queue;
// KEY is the key string exactly as the poll returns it: one printable character other than
// backslash and #, or a \xHH escape for each of its bytes, and one a keyboard can give. Blank
// lines and # comments are allowed, and one line `seed N` before the first key.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/keyboard.hpp"

namespace trazolin {

struct ScriptedKey {
    std::int64_t step = 0;
    KeyString key;
    friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

// "FILE:LINE: what is wrong", or "FILE: cannot read it: reason".
class KeyScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Far beyond any run, and small enough that no count near it can overflow.
inline constexpr std::int64_t maxScriptStep = 1'000'000'000'000'000;
// Bytes of a line without its line end; a longer line is refused, so reading stays bounded.
inline constexpr std::size_t maxScriptLineLength = 4096;
// A script is held whole for its run (16 MB at most), so that the run plays what was checked.
inline constexpr std::size_t maxScriptKeys = 1'000'000;

// A key script as read and checked: what the run plays.
struct KeyScript {
    // From a line `seed N` before the first key: the random source's start value for the run.
    std::optional<std::uint32_t> seed;
    std::vector<ScriptedKey> keys;  // in file order, their steps non-decreasing
    friend bool operator==(const KeyScript&, const KeyScript&) = default;
};

// Reads FILE once, from its start to its end (a pipe or a FIFO as well as a file), in bounded
// memory, and checks it. A UTF-8 byte-order mark at its start is passed over. A wait for a
// FIFO's writer ends when `endWait` (when given) turns readable, as the signals' wake
// descriptor does. Throws KeyScriptError.
KeyScript loadKeyScript(const std::string& path, int endWait = -1);
// The same from a descriptor already open (one the program was given, such as /dev/stdin),
// read from where it stands and never opened again by name; `path` names it in the messages.
KeyScript readKeyScript(int descriptor, const std::string& path, int endWait = -1);
// The same for a script already in memory; `name` stands for the file in the messages.
KeyScript parseKeyScript(std::string_view text, const std::string& name);

// Hands the scripted keys to the keyboard queue as their steps come.
class ScriptedKeyFeeder {
public:
    explicit ScriptedKeyFeeder(KeyScript script);
    // Before the poll of `step`: every key whose STEP ≤ step joins the queue, in file order.
    // Keys that find the queue full wait for the next call rather than being lost.
    void feed(KeyboardQueue& queue, std::int64_t step);

private:
    std::vector<ScriptedKey> keys_;
    std::size_t next_ = 0;
};

// Whether a key of one character stands for itself in a script: printable ASCII other than
// space, backslash and # (which begins a comment).
constexpr bool keyScriptCharacter(unsigned char byte) {
    return byte >= 0x21 && byte <= 0x7E && byte != '\\' && byte != '#';
}

// KEY as a script line writes it: printable ASCII other than space, backslash and # as itself,
// anything else as a \xHH escape (uppercase hex) for each byte.
std::string keyScriptText(KeyString key);

} // namespace trazolin
