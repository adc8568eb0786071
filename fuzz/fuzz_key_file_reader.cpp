// Any bytes as a --keys file: the reader never crashes, refuses a faulty file with a one-line
// "FILE:LINE: what is wrong", reads a good one the same way every time, and a good file's keys,
// recorded again, read back as the same keys.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/key_script.hpp"

namespace trazolin::fuzz {
namespace {

// The fuzzed script and its keys recorded again; removed when the fuzzer exits.
struct ScratchFiles {
    static std::string pathOf(const char* name) {
        return (std::filesystem::temp_directory_path() /
                ("fuzz_key_file_reader." + std::to_string(::getpid()) + "." + name))
            .string();
    }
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

void write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write the scratch file " + path);
    if (size != 0 && std::fwrite(data, 1, size, file) != size) fail("cannot write the scratch file " + path);
    if (std::fclose(file) != 0) fail("cannot write the scratch file " + path);
}

std::vector<ScriptedKey> readAll(const std::string& path) {
    KeyScriptReader reader(path);
    std::vector<ScriptedKey> keys;
    while (std::optional<ScriptedKey> key = reader.next()) keys.push_back(*key);
    return keys;
}

// "PATH:LINE: reason", LINE from 1, on one line of text.
void checkRefusal(std::string_view message, const std::string& path) {
    const std::string shown = "refusal \"" + std::string(message) + "\": ";
    if (message.substr(0, path.size() + 1) != path + ":") fail(shown + "does not begin with the path");
    std::size_t at = path.size() + 1;
    const std::size_t digits = at;
    while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
    if (at == digits || message[digits] == '0') fail(shown + "has no line number from 1");
    if (message.substr(at, 2) != ": " || at + 2 == message.size()) fail(shown + "says nothing after the line");
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) fail(shown + "holds a control byte");
    }
}

void checkKeys(const std::vector<ScriptedKey>& keys) {
    std::int64_t last = 1;
    for (const ScriptedKey& entry : keys) {
        if (entry.step < last || entry.step > maxScriptStep) fail("a step out of order or out of range");
        last = entry.step;
        const std::string_view bytes = entry.key.view();
        if (bytes.empty() || (bytes.size() == 2 && bytes[0] != '\0')) fail("a key string no poll returns");
    }
}

void readScript(const std::uint8_t* data, std::size_t size) {
    static const ScratchFiles files;
    const std::string& path = files.script;
    const std::string& recorded = files.recorded;
    write(path, data, size);
    try {
        validateKeyScript(path);
    } catch (const std::runtime_error& error) {  // KeyScriptError among them
        checkRefusal(error.what(), path);
        return;
    }
    const std::vector<ScriptedKey> keys = readAll(path);
    if (readAll(path) != keys) fail("a second reading gave other keys");
    checkKeys(keys);

    // Written again as --record-keys writes them.
    std::string text;
    for (const ScriptedKey& entry : keys) text += std::to_string(entry.step) + " " + keyScriptText(entry.key) + "\n";
    write(recorded, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (readAll(recorded) != keys) fail("the keys recorded again read back as other keys");
}

} // namespace
} // namespace trazolin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trazolin::fuzz::readScript(data, size);
    return 0;
}
