/*
 * Tests key scripts, text files whose lines hold a step number and one key: reading them, refusing
 * faulty ones, feeding their keys into a KeyboardQueue and writing a key back as script text.
 * Well-formed scripts go through readAll, which drains a KeyScriptReader; faulty ones go through
 * validateKeyScript, whose error must name the file, the line and the reason. The feeder tests
 * call feedAndPoll with rising steps and compare what leaves the queue. Tests that need a file
 * declare a ScratchDirectory first, so it is destroyed after the reader or feeder that uses it.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/key_script.hpp"

namespace trazolin {

// Found by argument-dependent lookup, hence beside ScriptedKey rather than in the unnamed namespace.
void PrintTo(const ScriptedKey& entry, std::ostream* os) {
    *os << entry.step << " " << keyScriptText(entry.key);
}

namespace {

namespace fs = std::filesystem;

// A literal converted to string_view ends at its first NUL, so keys that contain a zero byte must
// come through keyBytes, which keeps the length.
ScriptedKey key(std::int64_t step, std::string_view bytes) { return {step, KeyString::fromBytes(bytes)}; }

// Takes ints so that codes such as 0xFF need no cast at the call; {0, 0x48} gives a string of two
// bytes, the first of them NUL.
std::string keyBytes(std::initializer_list<int> codes) {
    std::string bytes;
    for (const int code : codes) bytes.push_back(static_cast<char>(code));
    return bytes;
}

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "trazolin-keys-XXXXXX").string();
        // mkdtemp replaces the six X's in place, hence the writable string. When it fails, the
        // throw leaves the constructor and the destructor does not run, so remove_all is not
        // called on an empty path.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDirectory() { fs::remove_all(path_); }

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, std::string_view content) const {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out. Binary mode keeps "\r\n" and NUL bytes as given.
        std::ofstream(file(name), std::ios::binary) << content;
        return file(name);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_)) found.push_back(entry.path().filename());
        return found;
    }

private:
    fs::path path_;
};

std::vector<ScriptedKey> readAll(const std::string& path) {
    KeyScriptReader reader(path);
    std::vector<ScriptedKey> keys;
    while (std::optional<ScriptedKey> next = reader.next()) keys.push_back(*next);
    return keys;
}


struct GoodScript {
    std::string text;
    std::vector<ScriptedKey> keys;
};

void PrintTo(const GoodScript& script, std::ostream* os) { *os << testing::PrintToString(script.text); }

class ScriptsAndTheirKeys : public testing::TestWithParam<GoodScript> {};

TEST_P(ScriptsAndTheirKeys, ReadAsWritten) {
    const ScratchDirectory directory;
    EXPECT_EQ(readAll(directory.write("keys.txt", GetParam().text)), GetParam().keys);
}

// With its '#' this is exactly maxScriptLineLength bytes, the longest line accepted; the faulty
// scripts append one more character to cross the limit.
const std::string longComment = "#" + std::string(maxScriptLineLength - 1, 'x');

// The accepted forms: spaces or tabs around the fields, hex digits in either case, CRLF line ends,
// a last line without an end, leading zeros (007 is step 7) and several keys on one step. Blank
// lines and comments yield no key, and an empty script is valid. The line end does not count
// towards the length limit, so longComment passes with "\r\n" after it.
INSTANTIATE_TEST_SUITE_P(
    KeyScript, ScriptsAndTheirKeys,
    testing::Values(
        GoodScript{"1 n\n", {key(1, "n")}},
        GoodScript{"3\t6\n", {key(3, "6")}},
        GoodScript{"  2  \t 8 \t \n", {key(2, "8")}},
        GoodScript{"1 !\n1 ~\n", {key(1, "!"), key(1, "~")}},
        GoodScript{"5 \\x00\\x48\n", {key(5, keyBytes({0, 0x48}))}},
        GoodScript{"5 \\x00\\x3b\n5 \\x00\\x3B\n", {key(5, keyBytes({0, 0x3B})), key(5, keyBytes({0, 0x3B}))}},
        GoodScript{"5 \\x03\n", {key(5, "\x03")}},
        GoodScript{"5 \\x20\n", {key(5, " ")}},
        GoodScript{"5 \\x6E\n", {key(5, "n")}},
        GoodScript{"5 \\x00\n5 \\xff\n5 \\x00\\x00\n",
                   {key(5, keyBytes({0})), key(5, keyBytes({0xFF})), key(5, keyBytes({0, 0}))}},
        GoodScript{"1 n\r\n2 c\r\n", {key(1, "n"), key(2, "c")}},
        GoodScript{"# a script\n\n   \n\t# indented, with é\n1 n\n#\n", {key(1, "n")}},
        GoodScript{"4 n\n4 c\n4 x\n7 n\n", {key(4, "n"), key(4, "c"), key(4, "x"), key(7, "n")}},
        GoodScript{"1 n\n2 c", {key(1, "n"), key(2, "c")}},
        GoodScript{"007 n\n", {key(7, "n")}},
        GoodScript{"1000000000000000 n\n", {key(maxScriptStep, "n")}},
        GoodScript{longComment + "\n" + longComment + "\r\n9 n\n", {key(9, "n")}},
        GoodScript{"", {}}, GoodScript{"\n\n# nothing\n", {}}));

struct FaultyScript {
    std::string text;
    int line;
    std::string what;
};

void PrintTo(const FaultyScript& script, std::ostream* os) { *os << testing::PrintToString(script.text); }

class FaultyScriptsAndTheLineBlamed : public testing::TestWithParam<FaultyScript> {};

TEST_P(FaultyScriptsAndTheLineBlamed, Refused) {
    const ScratchDirectory directory;
    const std::string path = directory.write("keys.txt", GetParam().text);
    try {
        validateKeyScript(path);
        // Reached when nothing was thrown. An exception of another type passes the catch below and
        // GoogleTest reports it as a failure.
        FAIL() << "accepted";
    } catch (const KeyScriptError& error) {
        const std::string message = error.what();
        const std::string where = path + ":" + std::to_string(GetParam().line) + ": ";
        // substr clips to the message's length, so a message shorter than the prefix fails the
        // comparison instead of throwing.
        EXPECT_EQ(message.substr(0, where.size()), where) << message;
        EXPECT_NE(message.find(GetParam().what), std::string::npos) << message;
    }
}

// The cases sit close to the limits: the step one above the maximum, and a 26-digit step that
// would overflow 64 bits yet must get the same complaint. Scripts with a NUL are built with an
// explicit length, 8 and 3 bytes, since a literal would be cut there. A "\r" counts as part of a
// line end when "\n" follows; elsewhere, even at the end of the file, it is a control byte. NUL is
// refused inside comments too.
INSTANTIATE_TEST_SUITE_P(
    KeyScript, FaultyScriptsAndTheLineBlamed,
    testing::Values(
        FaultyScript{"0 n\n", 1, "steps count from 1"},
        FaultyScript{"1 n\n12 c\n9 x\n", 3, "the step falls from 12 to 9"},
        FaultyScript{"-1 n\n", 1, "without a sign"}, FaultyScript{"+1 n\n", 1, "without a sign"},
        FaultyScript{"# comment\nn\n", 2, "must begin with a step number"},
        FaultyScript{"1n\n", 1, "followed by spaces or tabs"},
        FaultyScript{"1 n\n2\n", 2, "key is missing"}, FaultyScript{"2 \t \n", 1, "key is missing"},
        FaultyScript{"1000000000000001 n\n", 1, "beyond 1000000000000000"},
        FaultyScript{"99999999999999999999999999 n\n", 1, "beyond 1000000000000000"},
        FaultyScript{"1 \\x00\\x48\\x50\n", 1, "has 3 bytes"},
        FaultyScript{"1 \\x41\\x42\n", 1, "the first of two must be \\x00"},
        FaultyScript{"1 \\x00n\n", 1, "mixes characters"}, FaultyScript{"1 n\\x00\n", 1, "mixes characters"},
        FaultyScript{"1 \\X03\n", 1, "bad escape"}, FaultyScript{"1 \\x4\n", 1, "bad escape"},
        FaultyScript{"1 \\xG0\n", 1, "bad escape"}, FaultyScript{"1 \\n\n", 1, "bad escape"},
        FaultyScript{"1 \\\n", 1, "bad escape"}, FaultyScript{"1 \\x41\\\n", 1, "bad escape"},
        FaultyScript{"1 ab\n", 1, "more than one character"},
        FaultyScript{"1 #\n", 1, "\\x23"},
        FaultyScript{"1 n c\n", 1, "a line holds one key"}, FaultyScript{"1 n # why\n", 1, "one key"},
        FaultyScript{"1 \xC3\xA9\n", 1, "above 0x7E"},
        FaultyScript{std::string("1 n\n1 \0\n", 8), 2, "control byte \\x00"},
        FaultyScript{std::string("#\0\n", 3), 1, "control byte \\x00"},
        FaultyScript{"1 n\rc\n", 1, "control byte \\x0D"}, FaultyScript{"1 n\r", 1, "control byte \\x0D"},
        FaultyScript{"1 \x7F\n", 1, "control byte \\x7F"},
        FaultyScript{"1 n\n" + longComment + "x\n", 2, "longer than 4096 bytes"},
        FaultyScript{"1 n\n" + longComment + "x\r\n", 2, "longer than 4096 bytes"}));

TEST(KeyScript, UnreadableFilesAreNamed) {
    const ScratchDirectory directory;
    const std::string missing = directory.file("missing.txt");
    EXPECT_THROW(
        {
            try {
                validateKeyScript(missing);
            } catch (const KeyScriptError& error) {
                EXPECT_EQ(std::string(error.what()), "cannot read " + missing + ": No such file or directory");
                // Thrown again so that the surrounding EXPECT_THROW sees it; the inner catch is
                // there to check the message, which has no line number.
                throw;
            }
        },
        KeyScriptError);
    // Joining an empty name gives the directory's own path. Linux lets a directory be opened for
    // reading and fails at the read, so this covers a different failure from the missing file.
    const std::string folder = directory.file("");
    EXPECT_THROW(validateKeyScript(folder), KeyScriptError);
}

TEST(KeyScript, StreamsTheKeysBeforeAFaultyLine) {
    const ScratchDirectory directory;
    KeyScriptReader reader(directory.write("keys.txt", "1 a\n2 b\n1 c\n"));
    EXPECT_EQ(reader.next(), key(1, "a"));
    EXPECT_EQ(reader.next(), key(2, "b"));
    // The step falls from 2 to 1 here, after two keys were already handed out: the reader checks
    // lines as it reaches them, not the whole file up front.
    EXPECT_THROW(reader.next(), KeyScriptError);
}

TEST(KeyScript, ReadsALongScriptAndStopsEarlyOnAnEndlessLine) {
    const ScratchDirectory directory;
    const std::string path = directory.file("long.txt");
    {
        std::ofstream out(path, std::ios::binary);
        // Odd steps carry the two-byte key and even ones "n", which is why the last key, at step
        // 200000, is "n".
        for (int step = 1; step <= 200000; ++step) out << step << (step % 2 == 0 ? " n\n" : " \\x00\\x48\n");
    }
    KeyScriptReader reader(path);
    std::int64_t count = 0;
    std::optional<ScriptedKey> last;
    while (std::optional<ScriptedKey> next = reader.next()) {
        ++count;
        last = next;
    }
    EXPECT_EQ(count, 200000);
    EXPECT_EQ(last, key(200000, "n"));

    // 50 MB without a line end: refused at the limit, not read in whole.
    const std::string endless = directory.file("endless.txt");
    {
        std::ofstream out(endless, std::ios::binary);
        const std::string block(1 << 20, '7');
        for (int i = 0; i < 50; ++i) out << block;
    }
    EXPECT_THROW(validateKeyScript(endless), KeyScriptError);
}

// Feeds one step, then empties the queue, so each result holds just the keys that joined at this
// call.
std::vector<std::string> feedAndPoll(ScriptedKeyFeeder& feeder, KeyboardQueue& queue, std::int64_t step) {
    feeder.feed(queue, step);
    std::vector<std::string> polled;
    while (!queue.empty()) polled.push_back(takeKeyString(queue).str());
    return polled;
}

TEST(ScriptedKeyFeeder, KeysJoinBeforeThePollOfTheirStepInFileOrder) {
    const ScratchDirectory directory;
    ScriptedKeyFeeder feeder(directory.write("keys.txt", "2 a\n2 b\n2 \\x00\\x48\n4 c\n"));
    KeyboardQueue queue;
    using Keys = std::vector<std::string>;
    EXPECT_EQ(feedAndPoll(feeder, queue, 1), Keys{});
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(feedAndPoll(feeder, queue, 2), (Keys{"a", "b", keyBytes({0, 0x48})}));
    EXPECT_EQ(feedAndPoll(feeder, queue, 3), Keys{});
    EXPECT_EQ(feedAndPoll(feeder, queue, 4), Keys{"c"});
    EXPECT_EQ(feedAndPoll(feeder, queue, 100), Keys{});
}

TEST(ScriptedKeyFeeder, AKeyDueAtAnEarlierStepJoinsAtTheNextFeed) {
    const ScratchDirectory directory;
    ScriptedKeyFeeder feeder(directory.write("keys.txt", "3 a\n5 b\n"));
    KeyboardQueue queue;
    // Steps 3 and 5 had no feed of their own; the feed at 10 delivers both, still in file order.
    EXPECT_EQ(feedAndPoll(feeder, queue, 10), (std::vector<std::string>{"a", "b"}));
}

TEST(ScriptedKeyFeeder, KeysThatFindTheQueueFullWaitInsteadOfBeingLost) {
    const ScratchDirectory directory;
    std::string script;
    // Key i is the letter 'a' + i % 26, so the first of the 44 keys that do not fit is known from
    // the capacity alone.
    const std::size_t keys = KeyboardQueue::capacity + 44;
    for (std::size_t i = 0; i < keys; ++i) script += "1 " + std::string(1, static_cast<char>('a' + i % 26)) + "\n";
    ScriptedKeyFeeder feeder(directory.write("keys.txt", script));
    KeyboardQueue queue;
    feeder.feed(queue, 1);
    EXPECT_EQ(queue.size(), KeyboardQueue::capacity);
    for (std::size_t i = 0; i < KeyboardQueue::capacity; ++i) takeKeyString(queue);
    // The remaining keys were due at step 1; they join now that the queue has room.
    const std::vector<std::string> rest = feedAndPoll(feeder, queue, 2);
    ASSERT_EQ(rest.size(), 44u);
    EXPECT_EQ(rest.front(), std::string(1, static_cast<char>('a' + KeyboardQueue::capacity % 26)));
}

struct KeyText {
    std::string bytes;
    std::string text;
};

class KeysAsTheRecorderWritesThem : public testing::TestWithParam<KeyText> {};

TEST_P(KeysAsTheRecorderWritesThem, Encode) {
    EXPECT_EQ(keyScriptText(KeyString::fromBytes(GetParam().bytes)), GetParam().text);
}

// Space, backslash and '#' are printable but have a meaning in a script, so they are escaped like
// control bytes and bytes above 0x7E. The writer uses upper-case hex digits, where the reader
// takes either case.
INSTANTIATE_TEST_SUITE_P(KeyScript, KeysAsTheRecorderWritesThem,
                         testing::Values(KeyText{"n", "n"}, KeyText{"!", "!"}, KeyText{"~", "~"},
                                         KeyText{" ", "\\x20"}, KeyText{"\\", "\\x5C"},
                                         KeyText{"#", "\\x23"}, KeyText{"\x03", "\\x03"},
                                         KeyText{"\x7F", "\\x7F"}, KeyText{"\xE9", "\\xE9"},
                                         KeyText{keyBytes({0}), "\\x00"},
                                         KeyText{keyBytes({0, 0x48}), "\\x00\\x48"},
                                         KeyText{keyBytes({0, 0x3B}), "\\x00\\x3B"}));

} // namespace
} // namespace trazolin
