// Reading and checking a key script: its bytes go through one parser, whether they come from a
// file a piece at a time or from memory, so both are held to the same rules.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/keys/key_script.hpp"
#include "runtime/random_source.hpp"

namespace trazolin {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && isBlank(line[at])) ++at;
    return at;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Control bytes mean the file is not a text file (or was damaged); tabs are blanks.
constexpr bool isControlByte(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7F; }

// Whether some keystroke gives `key`: a key no keyboard can give would make a replay that no
// run could have recorded from the keyboard.
bool isKeyboardKey(KeyString key) {
    const std::string_view bytes = key.view();
    const Keystroke keystroke = bytes.size() == 1
                                    ? Keystroke{static_cast<std::uint8_t>(bytes[0]), 0}
                                    : Keystroke{0, static_cast<std::uint8_t>(bytes[1])};
    return translateKeystroke(keystroke) == key;
}

// A token as the messages show it, between double quotes; appended piece by piece, which GCC 12
// does not mistake for overlapping copies as it does "\"" + std::string.
std::string inQuotes(std::string_view token) {
    std::string quoted = "\"";
    quoted += token;
    quoted += '"';
    return quoted;
}

// Takes a script's bytes in pieces of any size and checks each line as it ends. What it holds
// is bounded: one line being gathered, and the keys.
class ScriptParser {
public:
    explicit ScriptParser(const std::string& name) : name_(name) {}

    // Room for the keys a script of `bytes` can hold, so that they are not copied as they come:
    // a key line takes four bytes at least ("1 n" and its line end).
    void expect(std::size_t bytes) { script_.keys.reserve(std::min(bytes / 4 + 1, maxScriptKeys)); }
    void take(std::string_view bytes);
    KeyScript finish();

private:
    void endLine(std::string_view line, bool endedByLineFeed);
    void parseLine(std::string_view line);
    void parseSeed(std::string_view line, std::size_t at);
    std::int64_t parseStep(std::string_view line, std::size_t& at) const;
    KeyString parseKey(std::string_view token) const;
    KeyString parseEscapes(std::string_view token) const;
    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void failTooLong() const;

    const std::string& name_;
    std::string pending_;            // the start of a line whose end has not come yet
    std::int64_t lineNumber_ = 1;    // of the line being read
    std::int64_t lastStep_ = 0;
    std::int64_t seedLineNumber_ = 0;
    KeyScript script_;
};

void ScriptParser::take(std::string_view bytes) {
    while (!bytes.empty()) {
        // One byte beyond the limit is room for the CR of a CR LF, three more for a byte-order mark.
        const std::size_t gatherLimit =
            maxScriptLineLength + 1 + (lineNumber_ == 1 ? byteOrderMark.size() : 0);
        const std::size_t lineFeed = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, lineFeed);
        if (pending_.size() + piece.size() > gatherLimit) failTooLong();
        if (lineFeed == std::string_view::npos) {
            pending_.append(piece);
            return;
        }
        if (pending_.empty()) {
            endLine(piece, true);
        } else {
            pending_.append(piece);
            endLine(pending_, true);
            pending_.clear();
        }
        bytes.remove_prefix(lineFeed + 1);
    }
}

KeyScript ScriptParser::finish() {
    if (!pending_.empty()) endLine(pending_, false);
    return std::move(script_);
}

void ScriptParser::endLine(std::string_view line, bool endedByLineFeed) {
    if (lineNumber_ == 1 && line.starts_with(byteOrderMark)) line.remove_prefix(byteOrderMark.size());
    if (endedByLineFeed && line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > maxScriptLineLength) failTooLong();
    parseLine(line);
    ++lineNumber_;
}

void ScriptParser::parseLine(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControlByte(byte)) {
            fail("the control byte " + keyScriptText(KeyString::character(byte)) +
                 " stands in the line; a key script is text");
        }
    }
    std::size_t at = skipBlanks(line, 0);
    if (at == line.size() || line[at] == '#') return;
    if (line.substr(at).starts_with("seed") && (at + 4 == line.size() || isBlank(line[at + 4]))) {
        parseSeed(line, at + 4);
        return;
    }

    const std::int64_t step = parseStep(line, at);
    if (at < line.size() && !isBlank(line[at])) {
        fail("the step must be followed by spaces or tabs, then the key");
    }
    const std::size_t keyStart = skipBlanks(line, at);
    if (keyStart == line.size()) fail("the key is missing after the step");
    std::size_t keyEnd = keyStart;
    while (keyEnd < line.size() && !isBlank(line[keyEnd])) ++keyEnd;
    const std::string_view token = line.substr(keyStart, keyEnd - keyStart);
    const KeyString key = parseKey(token);
    if (skipBlanks(line, keyEnd) != line.size()) fail("more follows the key; a line holds one key");
    if (!isKeyboardKey(key)) fail("no keyboard gives the key " + inQuotes(token));
    if (step < lastStep_) {
        fail("the step falls from " + std::to_string(lastStep_) + " to " + std::to_string(step));
    }
    if (script_.keys.size() == maxScriptKeys) {
        fail("a script holds at most " + std::to_string(maxScriptKeys) + " keys");
    }
    script_.keys.push_back({step, key});
    lastStep_ = step;
}

// `at` is just past the word "seed".
void ScriptParser::parseSeed(std::string_view line, std::size_t at) {
    if (!script_.keys.empty()) fail("the seed line must come before the first key");
    if (seedLineNumber_ != 0) {
        fail("a second seed line; the seed was given on line " + std::to_string(seedLineNumber_));
    }
    const std::string range = " from 0 to " + std::to_string(RandomSource::largestSeed);
    at = skipBlanks(line, at);
    if (at == line.size()) fail("the seed is missing; write seed and a whole number" + range);
    std::uint32_t seed = 0;
    bool beyond = false;
    const std::size_t digits = at;
    for (; at < line.size() && isDigit(line[at]); ++at) {
        // Once beyond the bound the digits are only skipped, so nothing can overflow.
        if (!beyond) seed = seed * 10 + static_cast<std::uint32_t>(line[at] - '0');
        beyond = beyond || seed > RandomSource::largestSeed;
    }
    if (at == digits || (at < line.size() && !isBlank(line[at]))) {
        fail("the seed must be a whole number" + range);
    }
    if (beyond) fail("the seed is beyond " + std::to_string(RandomSource::largestSeed));
    if (skipBlanks(line, at) != line.size()) fail("more follows the seed; a seed line holds one number");
    script_.seed = seed;
    seedLineNumber_ = lineNumber_;
}

std::int64_t ScriptParser::parseStep(std::string_view line, std::size_t& at) const {
    if (!isDigit(line[at])) {
        if (line[at] == '+' || line[at] == '-') fail("the step must be written without a sign");
        fail("the line must begin with a step number");
    }
    std::int64_t step = 0;
    bool beyond = false;
    for (; at < line.size() && isDigit(line[at]); ++at) {
        if (!beyond) step = step * 10 + (line[at] - '0');
        beyond = beyond || step > maxScriptStep;
    }
    if (beyond) fail("the step is beyond " + std::to_string(maxScriptStep));
    if (step == 0) fail("the step is 0; steps count from 1");
    return step;
}

KeyString ScriptParser::parseKey(std::string_view token) const {
    const std::string quoted = inQuotes(token);
    for (const char c : token) {
        if (static_cast<unsigned char>(c) > 0x7E) {
            fail("the key " + quoted + " holds a byte above 0x7E; write each byte as \\xHH");
        }
    }
    if (token.front() == '\\') return parseEscapes(token);
    if (token.find('\\') != std::string_view::npos) {
        fail("the key " + quoted + " mixes characters and \\xHH escapes");
    }
    if (token.size() > 1) {
        fail("the key " + quoted + " is more than one character; write other keys as \\xHH escapes");
    }
    if (!keyScriptCharacter(static_cast<unsigned char>(token.front()))) {
        fail("the key # must be written as \\x23, since # begins a comment");
    }
    return KeyString::character(static_cast<std::uint8_t>(token.front()));
}

KeyString ScriptParser::parseEscapes(std::string_view token) const {
    const std::string quoted = inQuotes(token);
    std::string bytes;
    for (std::size_t at = 0; at < token.size(); at += 4) {
        if (token[at] != '\\') fail("the key " + quoted + " mixes characters and \\xHH escapes");
        const int high = at + 2 < token.size() ? hexValue(token[at + 2]) : -1;
        const int low = at + 3 < token.size() ? hexValue(token[at + 3]) : -1;
        if (at + 1 >= token.size() || token[at + 1] != 'x' || high < 0 || low < 0) {
            fail("the key " + quoted + " has a bad escape; write each byte as \\x and two hex digits");
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    if (bytes.size() > 2) {
        fail("the key " + quoted + " has " + std::to_string(bytes.size()) +
             " bytes; a key is one byte, or two of which the first is \\x00");
    }
    if (bytes.size() == 2 && bytes[0] != '\0') {
        fail("the key " + quoted + " has two bytes; the first of two must be \\x00");
    }
    return KeyString::fromBytes(bytes);
}

void ScriptParser::fail(const std::string& what) const {
    throw KeyScriptError(name_ + ":" + std::to_string(lineNumber_) + ": " + what);
}

void ScriptParser::failTooLong() const {
    fail("the line is longer than " + std::to_string(maxScriptLineLength) + " bytes");
}

[[noreturn]] void failToRead(const std::string& path, int error) {
    throw KeyScriptError(path + ": cannot read it: " + std::strerror(error));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { ::close(descriptor_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

} // namespace

KeyScript loadKeyScript(const std::string& path, int endWait) {
    // Opened once and read to its end: a FIFO or a pipe (`--keys <(...)`) gives its bytes only
    // once, and a file changed during the run must not change what it plays. Opened without
    // waiting, since a FIFO's writer may be long in coming and the signal handlers, already in
    // place, would make a blocking open or read resume after Ctrl+C.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) failToRead(path, errno);
    const FileDescriptor file(descriptor);
    return readKeyScript(file.get(), path, endWait);
}

KeyScript readKeyScript(int descriptor, const std::string& path, int endWait) {
    // Every read follows a poll, so that a descriptor given in blocking mode waits there too.
    const FileDescriptor file(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (file.get() < 0) failToRead(path, errno);
    ScriptParser parser(path);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) failToRead(path, errno);
    const bool regular = S_ISREG(status.st_mode);
    if (regular) parser.expect(static_cast<std::size_t>(status.st_size));
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        // A FIFO, a pipe or a terminal is waited on in a poll, which a signal cuts short on
        // this thread, and `endWait` on any other.
        pollfd ready[2] = {{file.get(), POLLIN, 0}, {endWait, POLLIN, 0}};
        if (!regular) {
            const int polled = ::poll(ready, 2, -1);
            if (polled < 0 && errno != EINTR) failToRead(path, errno);
            if (ready[0].revents == 0 && (polled < 0 || ready[1].revents != 0)) {
                throw KeyScriptError(path + ": cannot read it: a signal came before its end");
            }
        }
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count < 0) failToRead(path, errno);
        if (count == 0) return parser.finish();
        parser.take({buffer.data(), static_cast<std::size_t>(count)});
    }
}

KeyScript parseKeyScript(std::string_view text, const std::string& name) {
    ScriptParser parser(name);
    parser.expect(text.size());
    parser.take(text);
    return parser.finish();
}

} // namespace trazolin
