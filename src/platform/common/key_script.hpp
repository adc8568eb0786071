#pragma once
// Key scripts: lines of `STEP KEY` that replay key strings (--keys) and record the ones polls
// returned (--record-keys). STEP is the step before whose poll the key joins the keyboard queue;
// KEY is the key string exactly as the poll returns it: one printable character other than
// backslash and #, or a \xHH escape for each of its bytes. Blank lines and # comments are allowed.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/keyboard.hpp"

namespace trazolin {

struct ScriptedKey {
    std::int64_t step = 0;
    KeyString key;
    friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

// "FILE:LINE: what is wrong", or "cannot read FILE: reason".
class KeyScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Far beyond any run, and small enough that no count near it can overflow.
inline constexpr std::int64_t maxScriptStep = 1'000'000'000'000'000;
// Bytes of a line without its line end; a longer line is refused, so reading stays bounded.
inline constexpr std::size_t maxScriptLineLength = 4096;

// Streams a key script a line at a time.
class KeyScriptReader {
public:
    // Throws KeyScriptError when the file cannot be opened.
    explicit KeyScriptReader(std::string path);
    // The next key, nullopt after the last. Throws KeyScriptError at the first faulty line or
    // when reading fails.
    std::optional<ScriptedKey> next();

private:
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    bool readLine();
    std::optional<ScriptedKey> parseLine() const;
    std::int64_t parseStep(std::string_view line, std::size_t& at) const;
    KeyString parseKey(std::string_view token) const;
    KeyString parseEscapes(std::string_view token) const;
    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void failToRead(int error) const;

    std::string path_;
    std::unique_ptr<std::FILE, CloseFile> file_;
    std::string line_;
    std::int64_t lineNumber_ = 0;
    std::int64_t lastStep_ = 0;
};

// Reads the whole script once, so that the front end can refuse a faulty one before anything
// runs. Throws KeyScriptError.
void validateKeyScript(const std::string& path);

// Hands the scripted keys to the keyboard queue as their steps come, reading one entry ahead.
class ScriptedKeyFeeder {
public:
    explicit ScriptedKeyFeeder(std::string path);
    // Before the poll of `step`: every key whose STEP ≤ step joins the queue, in file order.
    // Keys that find the queue full wait for the next call rather than being lost.
    void feed(KeyboardQueue& queue, std::int64_t step);

private:
    KeyScriptReader reader_;
    std::optional<ScriptedKey> ahead_;
};

// KEY as a script line writes it: printable ASCII other than space, backslash and # as itself,
// anything else as a \xHH escape (uppercase hex) for each byte.
std::string keyScriptText(KeyString key);

} // namespace trazolin
