/*
 * Reads key scripts a line at a time, feeds their keys to the keyboard queue and writes a key back
 * in script form. KeyScriptReader::next pulls lines until one holds an entry: readLine fills
 * line_, parseLine splits it, and parseStep and parseKey check the two halves. The first fault is
 * thrown as a KeyScriptError. ScriptedKeyFeeder sits on top of a reader and keeps one entry in
 * hand until its step comes.
 */
#include "platform/common/key_script.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "runtime/hex.hpp"

namespace trazolin {
namespace {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && isBlank(line[at])) ++at;
    return at;
}

// The value of a hex digit in either case, or -1 for any other character, which parseEscapes
// counts as a bad escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string byteEscape(unsigned char byte) {
    std::string escape = "\\x";
    appendHex(escape, byte, 2);
    return escape;
}

// Control bytes mean the file is not a text file (or was damaged); tabs are blanks.
constexpr bool isControlByte(unsigned char byte) {
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

// The character a one-character KEY may be.
constexpr bool standsForItself(unsigned char byte) {
    return byte >= 0x21 && byte <= 0x7E && byte != '\\' && byte != '#';
}

} // namespace

KeyScriptReader::KeyScriptReader(std::string path) : path_(std::move(path)) {
    file_.reset(std::fopen(path_.c_str(), "rb"));
    if (!file_) failToRead(errno);
    line_.reserve(maxScriptLineLength + 1);
}

// Skips blank and comment lines. lastStep_ moves on only here, after a line has passed every
// check, so parseLine compares each step with that of the previous entry.
std::optional<ScriptedKey> KeyScriptReader::next() {
    while (readLine()) {
        if (std::optional<ScriptedKey> key = parseLine()) {
            lastStep_ = key->step;
            return key;
        }
    }
    return std::nullopt;
}

// One line into line_, without its LF or CR LF; false at the end of the file.
bool KeyScriptReader::readLine() {
    line_.clear();
    std::FILE* file = file_.get();
    int c = std::getc(file);
    if (c == EOF) {
        if (std::ferror(file)) failToRead(errno);
        return false;
    }
    // Blank and comment lines count too, so the number in a message is the line's place in the
    // file.
    ++lineNumber_;
    static const std::string tooLong =
        "the line is longer than " + std::to_string(maxScriptLineLength) + " bytes";
    // One byte beyond the limit is kept for the CR of a CR LF.
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        // Tested before the push, so line_ grows to 4097 bytes at most, however long the line in
        // the file is.
        if (line_.size() > maxScriptLineLength) {
            fail(tooLong);
        }
        line_.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(file)) failToRead(errno);
    // A CR is dropped only in front of an LF. One anywhere else stays in the line, where parseLine
    // refuses it as a control byte.
    if (c == '\n' && !line_.empty() && line_.back() == '\r') line_.pop_back();
    // Catches a line of 4097 bytes whose last byte was not the CR of a line end; 4096 bytes and CR
    // LF pass.
    if (line_.size() > maxScriptLineLength) {
        fail(tooLong);
    }
    return true;
}

// Returns nullopt for a line with nothing to play and throws for a faulty one. A # opens a comment
// only as the first thing on a line: in "5 8 # up" it counts as more text after the key and is
// refused.
std::optional<ScriptedKey> KeyScriptReader::parseLine() const {
    const std::string_view line = line_;
    for (const char c : line) {
        // Through unsigned char, since a plain char may be signed and would make bytes from 0x80
        // up negative, below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (isControlByte(byte)) {
            fail("the control byte " + byteEscape(byte) + " stands in the line; a key script is text");
        }
    }
    std::size_t at = skipBlanks(line, 0);
    if (at == line.size() || line[at] == '#') return std::nullopt;

    const std::int64_t step = parseStep(line, at);
    if (at < line.size() && !isBlank(line[at])) {
        fail("the step must be followed by spaces or tabs, then the key");
    }
    const std::size_t keyStart = skipBlanks(line, at);
    if (keyStart == line.size()) fail("the key is missing after the step");
    std::size_t keyEnd = keyStart;
    while (keyEnd < line.size() && !isBlank(line[keyEnd])) ++keyEnd;
    const KeyString key = parseKey(line.substr(keyStart, keyEnd - keyStart));
    if (skipBlanks(line, keyEnd) != line.size()) fail("more follows the key; a line holds one key");
    // Equal steps are allowed, so several keys can join the queue before one poll. Steps that
    // never fall let the feeder look at just the next entry.
    if (step < lastStep_) {
        fail("the step falls from " + std::to_string(lastStep_) + " to " + std::to_string(step));
    }
    return ScriptedKey{step, key};
}

// Needs `at` to stand on a character of the line, which parseLine has made sure of, and leaves it
// just after the last digit. Leading zeros are accepted: "007" is step 7.
std::int64_t KeyScriptReader::parseStep(std::string_view line, std::size_t& at) const {
    if (!isDigit(line[at])) {
        if (line[at] == '+' || line[at] == '-') fail("the step must be written without a sign");
        fail("the line must begin with a step number");
    }
    std::int64_t step = 0;
    bool beyond = false;
    for (; at < line.size() && isDigit(line[at]); ++at) {
        // Once beyond the bound the digits are only skipped, so nothing can overflow.
        if (!beyond) step = step * 10 + (line[at] - '0');
        // The bound is tested after each digit, so step was at most 10^15 before the
        // multiplication and stays near 10^16, well inside 64 bits.
        beyond = beyond || step > maxScriptStep;
    }
    if (beyond) fail("the step is beyond " + std::to_string(maxScriptStep));
    if (step == 0) fail("the step is 0; steps count from 1");
    return step;
}

namespace {

// A token as the messages show it, between double quotes.
std::string inQuotes(std::string_view token) {
    std::string quoted;
    quoted.reserve(token.size() + 2);
    quoted.push_back('"');
    quoted.append(token);
    quoted.push_back('"');
    return quoted;
}

} // namespace

// The token is never empty and holds no blanks or control bytes, since parseLine has dealt with
// those; front() relies on it.
KeyString KeyScriptReader::parseKey(std::string_view token) const {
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
    // With the checks above passed, # is the one character that can still fail here, so the
    // message names it.
    if (!standsForItself(static_cast<unsigned char>(token.front()))) {
        fail("the key # must be written as \\x23, since # begins a comment");
    }
    return KeyString::character(static_cast<std::uint8_t>(token.front()));
}

// Takes the token in groups of four characters, one byte each: "\x00\x48" gives 0x00, then 4 × 16
// + 8 = 0x48. A token cut short, such as "\x4", leaves a digit at -1 and is refused, without
// reading past the end.
KeyString KeyScriptReader::parseEscapes(std::string_view token) const {
    const std::string quoted = inQuotes(token);
    std::string bytes;
    for (std::size_t at = 0; at < token.size(); at += 4) {
        // Each group must open with a backslash: "\x41b" fails here at its fifth character.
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

void KeyScriptReader::fail(const std::string& what) const {
    throw KeyScriptError(path_ + ":" + std::to_string(lineNumber_) + ": " + what);
}

void KeyScriptReader::failToRead(int error) const {
    throw KeyScriptError("cannot read " + path_ + ": " + std::strerror(error));
}

// Parsing is the whole check: each key is dropped, and a fault leaves through the exception. A
// script without entries passes.
void validateKeyScript(const std::string& path) {
    KeyScriptReader reader(path);
    while (reader.next()) {
    }
}

// The first entry is read at once, so a missing file or a fault at or before that entry throws
// from the constructor.
ScriptedKeyFeeder::ScriptedKeyFeeder(std::string path)
    : reader_(std::move(path)), ahead_(reader_.next()) {}

void ScriptedKeyFeeder::feed(KeyboardQueue& queue, std::int64_t step) {
    // With entries at steps 3, 3 and 7, a call for step 5 queues the first two and keeps the third
    // in ahead_.
    while (ahead_ && ahead_->step <= step) {
        // ahead_ is replaced only after a successful push, so a key that found no room is offered
        // again first and the file order holds.
        if (!queue.push(ahead_->key)) return;
        ahead_ = reader_.next();
    }
}

std::string keyScriptText(KeyString key) {
    const std::string_view bytes = key.view();
    if (bytes.size() == 1 && standsForItself(static_cast<unsigned char>(bytes[0]))) {
        return std::string(bytes);
    }
    std::string text;
    // A two-byte key has both bytes escaped, even a printable second one, because parseKey refuses
    // a mix: 0x00 0x48 becomes "\x00\x48". A space becomes "\x20", since blanks separate the
    // fields.
    for (const char c : bytes) text += byteEscape(static_cast<unsigned char>(c));
    return text;
}

} // namespace trazolin
