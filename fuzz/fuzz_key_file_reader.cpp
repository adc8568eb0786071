// Any bytes as a --keys file: the reader never crashes, refuses a faulty script with a one-line
// "NAME:LINE: what is wrong", reads the bytes from a file exactly as from memory, and a good
// script's keys, recorded again, read back as the same keys.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "platform/keys/key_script.hpp"

namespace trazolin::fuzz {
namespace {

// The fuzzed script and its keys recorded again; removed when the fuzzer exits.
struct ScratchFiles {
    // The process id in the name keeps fuzzers running side by side out of each other's files.
    static std::string pathOf(const char* name) {
        return (std::filesystem::temp_directory_path() /
                ("fuzz_key_file_reader." + std::to_string(::getpid()) + "." + name))
            .string();
    }
    // A file not yet written, as the recorded one is until a script is accepted, only makes remove
    // return an error that is ignored. An abort runs no destructor, so after a failed check the
    // files stay.
    ~ScratchFiles() {
        std::remove(script.c_str());
        std::remove(recorded.c_str());
    }
    const std::string script = pathOf("keys");
    const std::string recorded = pathOf("recorded");
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

void write(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write the scratch file " + path);
    // An empty input skips fwrite and leaves an empty file.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        fail("cannot write the scratch file " + path);
    }
    // fclose writes out what is still buffered, so a failed write may show only here.
    if (std::fclose(file) != 0) fail("cannot write the scratch file " + path);
}

// A script, or the refusal with "NAME:" taken off its front.
using Reading = std::variant<KeyScript, std::string>;

// The name must be the one that read gives the parser. Taking it off lets a refusal from memory
// and one from the file, which begin with different names, compare equal. An exception of another
// type passes through and ends the fuzzer.
template <typename Read>
Reading reading(const std::string& name, Read read) {
    try {
        return read();
    } catch (const KeyScriptError& error) {
        const std::string_view message = error.what();
        if (message.substr(0, name.size() + 1) != name + ":") {
            fail("refusal \"" + std::string(message) + "\": does not begin with the name");
        }
        return std::string(message.substr(name.size() + 1));
    }
}

// "LINE: reason", LINE from 1, on one line of text.
void checkRefusal(std::string_view rest) {
    const std::string shown = "refusal \"" + std::string(rest) + "\": ";
    std::size_t at = 0;
    while (at < rest.size() && rest[at] >= '0' && rest[at] <= '9') ++at;
    // For "12: x" the scan stops with at = 2; "0: x" and "07: x" both fail on the leading zero.
    if (at == 0 || rest[0] == '0') fail(shown + "has no line number from 1");
    if (rest.substr(at, 2) != ": " || at + 2 == rest.size()) fail(shown + "says nothing after the line");
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        // A newline is 0x0A, so this also keeps the refusal to one line. Bytes from 0x80 up pass,
        // as they are compared unsigned.
        if (byte < 0x20 || byte == 0x7F) fail(shown + "holds a control byte");
    }
}

void checkKeys(const KeyScript& script) {
    if (script.seed && *script.seed > 0xFFFFFF) fail("a seed beyond 24 bits");
    if (script.keys.size() > maxScriptKeys) fail("more keys than a script holds");
    // Starting at 1 refuses step 0. Equal steps are allowed: 5, 5, 7 passes and 5, 4 fails.
    std::int64_t last = 1;
    for (const ScriptedKey& entry : script.keys) {
        if (entry.step < last || entry.step > maxScriptStep) fail("a step out of order or out of range");
        last = entry.step;
        const std::string_view bytes = entry.key.view();
        const Keystroke keystroke = bytes.size() == 1 ? Keystroke{static_cast<std::uint8_t>(bytes[0]), 0}
                                                      : Keystroke{0, static_cast<std::uint8_t>(bytes[1])};
        // Only the second byte of a two-byte key went into the keystroke, so comparing the
        // translation with the whole key checks the first byte too.
        if (bytes.empty() || bytes.size() > 2 || translateKeystroke(keystroke) != entry.key) {
            fail("a key no keyboard gives");
        }
    }
}

void readScript(const std::uint8_t* data, std::size_t size) {
    static const ScratchFiles files;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string name = "fuzzed.keys";
    const Reading fromMemory = reading(name, [&] { return parseKeyScript(text, name); });
    write(files.script, text);
    const Reading fromFile = reading(files.script, [&] { return loadKeyScript(files.script); });
    // Equal means both are scripts or both are refusals, and a refusal must give the same line and
    // reason.
    if (fromFile != fromMemory) fail("the file reads otherwise than its bytes in memory");
    if (const auto* refusal = std::get_if<std::string>(&fromMemory)) {
        checkRefusal(*refusal);
        return;
    }
    const KeyScript& script = std::get<KeyScript>(fromMemory);
    checkKeys(script);

    // Written again as --record-keys writes them.
    std::string recorded;
    for (const ScriptedKey& entry : script.keys) {
        recorded += std::to_string(entry.step) + " " + keyScriptText(entry.key) + "\n";
    }
    write(files.recorded, recorded);
    // The seed is not written, so only the keys are compared. This load stands outside reading(),
    // so a refusal of the recorded script goes uncaught and ends the fuzzer.
    if (loadKeyScript(files.recorded).keys != script.keys) fail("the keys recorded again read back as other keys");
}

} // namespace
} // namespace trazolin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trazolin::fuzz::readScript(data, size);
    return 0;
}
