/*
 * Checks that key scripts are read, refused, fed to the keyboard and written back as they should
 * be. Text goes through parseKeyScript, files and a FIFO through loadKeyScript; a bad script is
 * told by a KeyScriptError whose message begins with the source's name and, where a line is at
 * fault, its number. The parsed keys then go to a ScriptedKeyFeeder, which puts them into a
 * KeyboardQueue step by step while the test drains it. keyScriptText is the way back: what it
 * writes for the keys of translateKeystroke must parse to the same keys again.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "case_names.hpp"
#include "platform/keys/key_script.hpp"
#include "scratch_folder.hpp"

namespace trazolin {

// Found by argument-dependent lookup, hence beside ScriptedKey rather than in the unnamed namespace.
void PrintTo(const ScriptedKey& entry, std::ostream* os) {
    *os << entry.step << " " << keyScriptText(entry.key);
}

namespace {

ScriptedKey key(std::int64_t step, std::string_view bytes) { return {step, KeyString::fromBytes(bytes)}; }

// Takes numbers because a literal such as "\x00\x48" would end at its zero byte on becoming a
// std::string, while {0, 0x48} gives both bytes. The cast lets codes above 0x7F, such as 0xE1,
// stand in a row as they are.
std::string keyBytes(std::initializer_list<int> codes) {
    std::string bytes;
    for (const int code : codes) bytes.push_back(static_cast<char>(code));
    return bytes;
}

// Writes `content` to `name` in the folder; its path.
std::string written(const test::ScratchFolder& folder, const std::string& name, std::string_view content) {
    test::writeFile(folder.path(name), content);
    return folder.path(name);
}


struct GoodScript {
    std::string text;
    std::vector<ScriptedKey> keys;
    // Empty means no seed line, which is not the same as `seed 0`: a row that leaves this out
    // expects the parser to give no seed at all.
    std::optional<std::uint32_t> seed = std::nullopt;
};

// A script as a test's parameter: its start, so that a line of 4096 bytes stays readable.
std::string shortened(const std::string& text) {
    // PrintToString quotes the text and escapes its control bytes, so a test's printed parameter
    // stays on one line. The dots come from 41 bytes on; a script of 40 is shown whole.
    return testing::PrintToString(text.substr(0, 40)) + (text.size() > 40 ? "..." : "");
}

void PrintTo(const GoodScript& script, std::ostream* os) { *os << shortened(script.text); }

class ScriptsAndTheirKeys : public testing::TestWithParam<GoodScript> {};

TEST_P(ScriptsAndTheirKeys, ReadAsWritten) {
    // The text itself is parsed; "keys.txt" is the name that a refusal would put at the start of
    // its message.
    const KeyScript script = parseKeyScript(GetParam().text, "keys.txt");
    EXPECT_EQ(script.keys, GetParam().keys);
    EXPECT_EQ(script.seed, GetParam().seed);
}

// The '#' and maxScriptLineLength - 1 letters make a line of exactly the longest length allowed, 1
// + 4095 = 4096 bytes. The good rows use it as it is, and the faulty ones add one more 'x' to go
// over.
const std::string longComment = "#" + std::string(maxScriptLineLength - 1, 'x');

// The doubled backslashes put the escape itself into the script, so the parser and not C++ decodes
// it. A space needs \x20, since a plain one separates or trails; a step may repeat, as the three
// keys of step 4 do, but must not fall. Neither the CR of a CR LF nor the byte-order mark counts
// towards the 4096 bytes. Some marks stand in a literal of their own because a hex escape swallows
// the hex digits after it: "\xBF1" would be read as one number, while "\xBFseed" ends before the
// 's'.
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
        GoodScript{"5 \\xe1\n5 \\xff\n5 \\x00\\x8C\n",
                   {key(5, keyBytes({0xE1})), key(5, keyBytes({0xFF})), key(5, keyBytes({0, 0x8C}))}},
        GoodScript{"1 n\r\n2 c\r\n", {key(1, "n"), key(2, "c")}},
        GoodScript{"# a script\n\n   \n\t# indented, with é\n1 n\n#\n", {key(1, "n")}},
        GoodScript{"4 n\n4 c\n4 x\n7 n\n", {key(4, "n"), key(4, "c"), key(4, "x"), key(7, "n")}},
        GoodScript{"1 n\n2 c", {key(1, "n"), key(2, "c")}},
        GoodScript{"007 n\n", {key(7, "n")}},
        GoodScript{"1000000000000000 n\n", {key(maxScriptStep, "n")}},
        GoodScript{longComment + "\n" + longComment + "\r\n9 n\n", {key(9, "n")}},
        GoodScript{"", {}}, GoodScript{"\n\n# nothing\n", {}},
        // A byte-order mark at the start is passed over, even before a line at the length limit.
        GoodScript{"\xEF\xBB\xBF" "1 n\n", {key(1, "n")}}, GoodScript{"\xEF\xBB\xBF", {}},
        GoodScript{"\xEF\xBB\xBF" + longComment + "\r\n2 c\n", {key(2, "c")}},
        // One seed line before the first key, comments and blank lines aside.
        GoodScript{"seed 0\n", {}, 0}, GoodScript{"seed 16777215\n1 n\n", {key(1, "n")}, 16777215},
        GoodScript{"# run 7\n\n \tseed\t00042 \r\n# then\n3 c\n", {key(3, "c")}, 42},
        GoodScript{"\xEF\xBB\xBFseed 5", {}, 5}), test::NumberedByPrintTo());

struct FaultyScript {
    std::string text;
    // Counted from 1, with comments and blank lines included.
    int line;
    // A part of the message that must appear somewhere after or within it; the rest of the wording
    // is left free.
    std::string what;
};

void PrintTo(const FaultyScript& script, std::ostream* os) { *os << shortened(script.text); }

class FaultyScriptsAndTheLineBlamed : public testing::TestWithParam<FaultyScript> {};

TEST_P(FaultyScriptsAndTheLineBlamed, Refused) {
    try {
        parseKeyScript(GetParam().text, "keys.txt");
        // Reached when nothing was thrown. FAIL records the failure and returns from the test; an
        // exception of another type passes the handler below and fails the test too.
        FAIL() << "accepted";
    } catch (const KeyScriptError& error) {
        const std::string message = error.what();
        const std::string where = "keys.txt:" + std::to_string(GetParam().line) + ": ";
        EXPECT_EQ(message.substr(0, where.size()), where) << message;
        EXPECT_NE(message.find(GetParam().what), std::string::npos) << message;
    }
}

// Rows with a zero byte give their length, 8 for "1 n\n1 \0\n", because the literal would
// otherwise be cut at that byte. A CR is accepted just before LF: in the middle of a line, or last
// in the text, it is a control byte. Bytes above 0x7E are refused as plain keys, although a
// comment may hold them. Two bytes make a key only if the first is \x00, and even a well-formed
// key is refused if no keystroke gives it, as with \x00\x4C.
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
        FaultyScript{"1 n\n" + longComment + "x\r\n", 2, "longer than 4096 bytes"},
        FaultyScript{"\xEF\xBB\xBF" + longComment + "x\n", 1, "longer than 4096 bytes"},
        // A byte-order mark anywhere but at the start is no step.
        FaultyScript{"1 n\n\xEF\xBB\xBF" "2 c\n", 2, "must begin with a step number"},
        FaultyScript{"\xEF\xBB\xBF\xEF\xBB\xBF" "1 n\n", 1, "must begin with a step number"},
        // Keys that no keystroke gives.
        FaultyScript{"1 n\n2 \\xFD\n", 2, "no keyboard gives the key \"\\xFD\""},
        FaultyScript{"1 \\x00\\x4C\n", 1, "no keyboard gives the key \"\\x00\\x4C\""},
        FaultyScript{"1 \\x00\\x00\n", 1, "no keyboard gives the key \"\\x00\\x00\""},
        FaultyScript{"1 \\x00\n", 1, "no keyboard gives the key \"\\x00\""},
        FaultyScript{"1 \\xe0\n", 1, "no keyboard gives the key \"\\xe0\""},
        FaultyScript{"1 \\x00\\x01\n", 1, "no keyboard gives the key"},
        // Seed lines out of place, twice, out of range or ill-formed.
        FaultyScript{"1 n\nseed 5\n", 2, "the seed line must come before the first key"},
        FaultyScript{"seed 5\n# again\nseed 5\n", 3, "a second seed line; the seed was given on line 1"},
        FaultyScript{"seed 16777216\n", 1, "the seed is beyond 16777215"},
        FaultyScript{"seed 99999999999999999999999\n", 1, "the seed is beyond 16777215"},
        FaultyScript{"seed\n", 1, "the seed is missing"}, FaultyScript{"seed \t\n", 1, "the seed is missing"},
        FaultyScript{"seed -1\n", 1, "a whole number from 0 to 16777215"},
        FaultyScript{"seed 0x10\n", 1, "a whole number from 0 to 16777215"},
        FaultyScript{"seed 5 6\n", 1, "a seed line holds one number"},
        FaultyScript{"seed 5 # why\n", 1, "a seed line holds one number"},
        FaultyScript{"seeds 5\n", 1, "must begin with a step number"},
        FaultyScript{"Seed 5\n", 1, "must begin with a step number"}), test::NumberedByPrintTo());

// Runs `read` and gives the refusal's message, or "accepted" when it returns. One EXPECT_EQ thus
// checks both that the script was refused and the exact words.
std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const KeyScriptError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(KeyScript, UnreadableFilesAreNamed) {
    const test::ScratchFolder folder;
    const std::string missing = folder.path("missing.txt");
    EXPECT_EQ(refusal([&] { loadKeyScript(missing); }), missing + ": cannot read it: No such file or directory");
    const std::string directory = folder.folder();
    // A directory exists and can be opened for reading on Linux, so the error arises when its
    // bytes are read; it must be told just like a failed open.
    EXPECT_EQ(refusal([&] { loadKeyScript(directory); }), directory + ": cannot read it: Is a directory");
}

TEST(KeyScript, AScriptOfTheMostKeysIsHeldAndOneMoreIsRefused) {
    std::string text;
    // Merely saves reallocations; longer lines would still fit, as the string grows by itself.
    text.reserve(maxScriptKeys * 12);
    for (std::size_t step = 1; step <= maxScriptKeys; ++step) text += std::to_string(step) + " n\n";
    EXPECT_EQ(parseKeyScript(text, "most.keys").keys.size(), maxScriptKeys);
    text += "# one more\n" + std::to_string(maxScriptKeys) + " c\n";
    EXPECT_EQ(refusal([&] { parseKeyScript(text, "more.keys"); }),
              "more.keys:" + std::to_string(maxScriptKeys + 2) + ": a script holds at most " +
                  std::to_string(maxScriptKeys) + " keys");
}

TEST(KeyScript, AFileReadsAsItsTextDoes) {
    const test::ScratchFolder folder;
    std::string text = "\xEF\xBB\xBFseed 9\n";
    // Long enough that lines straddle the pieces the file is read in.
    for (int step = 1; step <= 200000; ++step) text += std::to_string(step) + (step % 2 == 0 ? " n\n" : " \\x00\\x48\r\n");
    const KeyScript script = loadKeyScript(written(folder, "long.txt", text));
    // Reading in pieces must give the same keys and seed as parsing the text in one go.
    EXPECT_EQ(script, parseKeyScript(text, "long.txt"));
    EXPECT_EQ(script.seed, 9u);
    ASSERT_EQ(script.keys.size(), 200000u);
    EXPECT_EQ(script.keys.back(), key(200000, "n"));

    const std::string faulty = written(folder, "faulty.txt", text + "3 n\n");
    EXPECT_EQ(refusal([&] { loadKeyScript(faulty); }), faulty + ":200002: the step falls from 200000 to 3");
}

TEST(KeyScript, AnEndlessLineIsRefusedAtTheLimitNotReadWhole) {
    const test::ScratchFolder folder;
    const std::string endless = folder.path("endless.txt");
    {
        // The stream lives in a block of its own so that it is flushed and closed before the file
        // is loaded.
        std::ofstream out(endless, std::ios::binary);
        out << "1 n\n";
        const std::string block(1 << 20, '7');
        for (int i = 0; i < 50; ++i) out << block;
    }
    EXPECT_EQ(refusal([&] { loadKeyScript(endless); }), endless + ":2: the line is longer than 4096 bytes");
}

// A FIFO gives its bytes once, in whatever pieces its writer makes: here a byte at a time, so
// that the byte-order mark, the CR LF and every line are cut apart.
TEST(KeyScript, AFifoIsReadOnceToItsEnd) {
    const test::ScratchFolder folder;
    const std::string fifo = folder.path("keys.fifo");
    // Checked before the thread starts, since ASSERT returns from the test and a thread still
    // joinable at its destruction ends the program.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = "\xEF\xBB\xBFseed 3\r\n1 6\r\n2 \\x00\\x48\n2 N";
    // Opening a FIFO waits until the other end is opened too, so writer and reader need separate
    // threads; on one thread the first open would block forever.
    std::thread writer([&] {
        const int descriptor = ::open(fifo.c_str(), O_WRONLY);
        for (const char byte : text) {
            if (::write(descriptor, &byte, 1) != 1) break;
        }
        ::close(descriptor);
    });
    // Returns once the writer has closed its end, which is the end of the file for the reader. The
    // last line, "2 N", has no line end and must still count.
    const KeyScript script = loadKeyScript(fifo);
    writer.join();
    EXPECT_EQ(script.seed, 3u);
    EXPECT_EQ(script.keys, (std::vector<ScriptedKey>{key(1, "6"), key(2, keyBytes({0, 0x48})), key(2, "N")}));
}

// Feeds the keys due at `step`, then takes everything out in queue order. The queue is left empty,
// so what a later call returns was added by that call's own feed.
std::vector<std::string> feedAndPoll(ScriptedKeyFeeder& feeder, KeyboardQueue& queue, std::int64_t step) {
    feeder.feed(queue, step);
    std::vector<std::string> polled;
    while (!queue.empty()) polled.push_back(takeKeyString(queue).str());
    return polled;
}

TEST(ScriptedKeyFeeder, KeysJoinBeforeThePollOfTheirStepInFileOrder) {
    // Three keys share step 2 and must come out together in the order written. Steps 1 and 3 have
    // none, and step 100 shows that feeding past the script's end adds nothing.
    ScriptedKeyFeeder feeder(parseKeyScript("2 a\n2 b\n2 \\x00\\x48\n4 c\n", "keys.txt"));
    KeyboardQueue queue;
    using Keys = std::vector<std::string>;
    EXPECT_EQ(feedAndPoll(feeder, queue, 1), Keys{});
    EXPECT_EQ(feedAndPoll(feeder, queue, 2), (Keys{"a", "b", keyBytes({0, 0x48})}));
    EXPECT_EQ(feedAndPoll(feeder, queue, 3), Keys{});
    EXPECT_EQ(feedAndPoll(feeder, queue, 4), Keys{"c"});
    EXPECT_EQ(feedAndPoll(feeder, queue, 100), Keys{});
}

TEST(ScriptedKeyFeeder, AKeyDueAtAnEarlierStepJoinsAtTheNextFeed) {
    ScriptedKeyFeeder feeder(parseKeyScript("3 a\n5 b\n", "keys.txt"));
    KeyboardQueue queue;
    // The first feed is at step 10, so both keys are overdue: a key joins when its step is at or
    // below the one fed, not just when they are equal.
    EXPECT_EQ(feedAndPoll(feeder, queue, 10), (std::vector<std::string>{"a", "b"}));
}

TEST(ScriptedKeyFeeder, KeysThatFindTheQueueFullWaitInsteadOfBeingLost) {
    std::string script;
    const std::size_t keys = KeyboardQueue::capacity + 44;
    // Key i, counted from 0, is the letter 'a' + i % 26, so i = 27 gives 'b'. The letter tells
    // below which key came out first.
    for (std::size_t i = 0; i < keys; ++i) script += "1 " + std::string(1, static_cast<char>('a' + i % 26)) + "\n";
    ScriptedKeyFeeder feeder(parseKeyScript(script, "keys.txt"));
    KeyboardQueue queue;
    feeder.feed(queue, 1);
    EXPECT_EQ(queue.size(), KeyboardQueue::capacity);
    // Makes room again; the 44 keys left over from step 1 must then join at step 2, starting with
    // key number `capacity`.
    for (std::size_t i = 0; i < KeyboardQueue::capacity; ++i) takeKeyString(queue);
    const std::vector<std::string> rest = feedAndPoll(feeder, queue, 2);
    ASSERT_EQ(rest.size(), 44u);
    EXPECT_EQ(rest.front(), std::string(1, static_cast<char>('a' + KeyboardQueue::capacity % 26)));
}

struct KeyText {
    std::string bytes;
    std::string text;
};

void PrintTo(const KeyText& key, std::ostream* os) { *os << key.text; }

class KeysAsTheRecorderWritesThem : public testing::TestWithParam<KeyText> {};

TEST_P(KeysAsTheRecorderWritesThem, Encode) {
    EXPECT_EQ(keyScriptText(KeyString::fromBytes(GetParam().bytes)), GetParam().text);
}

// Printable characters stand for themselves except space, backslash and '#', which mean something
// else in a script and are written as escapes. Hex digits are written in capitals, though the
// parser takes both cases.
INSTANTIATE_TEST_SUITE_P(KeyScript, KeysAsTheRecorderWritesThem,
                         testing::Values(KeyText{"n", "n"}, KeyText{"!", "!"}, KeyText{"~", "~"},
                                         KeyText{" ", "\\x20"}, KeyText{"\\", "\\x5C"},
                                         KeyText{"#", "\\x23"}, KeyText{"\x03", "\\x03"},
                                         KeyText{"\x7F", "\\x7F"}, KeyText{"\xE9", "\\xE9"},
                                         KeyText{keyBytes({0}), "\\x00"},
                                         KeyText{keyBytes({0, 0x48}), "\\x00\\x48"},
                                         KeyText{keyBytes({0, 0x3B}), "\\x00\\x3B"}), test::NamedByPrintTo());

// Every key string some keystroke gives, one a step.
std::vector<ScriptedKey> everyKeyboardKey() {
    std::vector<ScriptedKey> keys;
    for (int character = 0; character < 256; ++character) {
        for (int scanCode = 0; scanCode < 256; ++scanCode) {
            const std::optional<KeyString> given = translateKeystroke(
                {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scanCode)});
            // Some pairs of character and scan code give no key string, and these are left out.
            if (!given) continue;
            const auto known = [&](const ScriptedKey& entry) { return entry.key == *given; };
            // Many pairs give the same key string, so each is kept at its first appearance.
            if (std::none_of(keys.begin(), keys.end(), known)) {
                // The size before the push plus one numbers the steps 1, 2, 3 and so on, rising as
                // the parser demands.
                keys.push_back({static_cast<std::int64_t>(keys.size()) + 1, *given});
            }
        }
    }
    return keys;
}

TEST(KeyScript, EveryKeyboardKeyWrittenAsRecordedReadsBack) {
    const std::vector<ScriptedKey> recorded = everyKeyboardKey();
    // Guards the round trip below from passing on an empty or much too short list.
    ASSERT_GT(recorded.size(), 300u);
    std::string text;
    for (const ScriptedKey& entry : recorded) text += std::to_string(entry.step) + " " + keyScriptText(entry.key) + "\n";
    text += "# ended after step 1000\n";
    EXPECT_EQ(parseKeyScript(text, "recorded.keys").keys, recorded);
}

} // namespace
} // namespace trazolin
