/*
 * Tests WavWriter by what it leaves on disk: the bytes of the finished file and the names in its
 * directory. The fixture gives each test a fresh temporary directory, so a listing shows the
 * writer's temporary file as well as its target. Header fields are put together from single bytes
 * here, apart from the writer's own code.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/common/wav_writer.hpp"

namespace trazolin {
namespace {

namespace fs = std::filesystem;

// Little-endian, as WAV stores its numbers: the bytes 80 BB 00 00 give 0xBB80, which is 48000. The
// top byte is made unsigned before its shift, since 128 or more shifted by 24 does not fit an int.
// The index is not checked, so a test asserts the file's size first.
std::uint32_t u32At(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16At(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::string textAt(const std::vector<unsigned char>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
}

class WavFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "trazolin-wav-XXXXXX").string();
        // mkdtemp writes the name it chose over the six X, so `pattern` is the real directory
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The order is whatever the directory gives, so the tests compare a count or a list of one
    // name.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return names;
    }
    static std::vector<unsigned char> contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
};

TEST_F(WavFile, HoldsAPcmHeaderAndTheSamplesInOrder) {
    const fs::path target = dir / "out.wav";
    const std::vector<std::int16_t> first{0, 1, -1, 32767};
    const std::vector<std::int16_t> second{-32768, 1234};
    {
        WavWriter writer(target.string());
        writer.append(first);
        writer.append(second);
        // An empty piece must add nothing: the count stays at 4 + 2 = 6.
        writer.append({});
        EXPECT_EQ(writer.samplesWritten(), 6u);
        writer.commit();
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"out.wav"});
    const std::vector<unsigned char> b = contents(target);
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(textAt(b, 0), "RIFF");
    // The RIFF size counts what follows its own field: the 44 bytes of header less 8, and 6
    // samples of 2 bytes.
    EXPECT_EQ(u32At(b, 4), 36u + 12u);
    EXPECT_EQ(textAt(b, 8), "WAVE");
    EXPECT_EQ(textAt(b, 12), "fmt ");
    EXPECT_EQ(u32At(b, 16), 16u);
    EXPECT_EQ(u16At(b, 20), 1u);      // PCM
    EXPECT_EQ(u16At(b, 22), 1u);      // mono
    EXPECT_EQ(u32At(b, 24), 48000u);  // samples a second
    EXPECT_EQ(u32At(b, 28), 96000u);  // bytes a second
    EXPECT_EQ(u16At(b, 32), 2u);      // bytes a frame
    EXPECT_EQ(u16At(b, 34), 16u);     // bits a sample
    EXPECT_EQ(textAt(b, 36), "data");
    EXPECT_EQ(u32At(b, 40), 12u);
    std::vector<std::int16_t> samples;
    // The 16 bits are taken as signed again: FF FF reads as 65535 and becomes -1.
    for (std::size_t at = 44; at < b.size(); at += 2) samples.push_back(static_cast<std::int16_t>(u16At(b, at)));
    EXPECT_EQ(samples, (std::vector<std::int16_t>{0, 1, -1, 32767, -32768, 1234}));
}

TEST_F(WavFile, WithoutSamplesIsAnEmptyDataChunk) {
    const fs::path target = dir / "silent.wav";
    WavWriter writer(target.string());
    // The file is read while the writer still exists, so commit itself must have written
    // everything out.
    writer.commit();
    const std::vector<unsigned char> b = contents(target);
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(u32At(b, 4), 36u);
    EXPECT_EQ(u32At(b, 40), 0u);
}

TEST_F(WavFile, TakesTheTargetsNameOnlyOnCommit) {
    const fs::path target = dir / "out.wav";
    {
        std::ofstream(target) << "an older file";
    }
    WavWriter writer(target.string());
    writer.append(std::vector<std::int16_t>(1000, 7));
    // Meanwhile the samples go to a second file in the same directory.
    EXPECT_EQ(entries().size(), 2u);
    // The older file keeps its length until the commit, even with 1000 samples already appended.
    EXPECT_EQ(contents(target).size(), std::string("an older file").size());
    writer.commit();
    EXPECT_EQ(entries(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(contents(target).size(), 44u + 2000u);
}

// Without a commit, the end of the writer's life has to remove its temporary file.
TEST_F(WavFile, AnUncommittedWriterLeavesNothing) {
    {
        WavWriter writer((dir / "out.wav").string());
        writer.append(std::vector<std::int16_t>(5000, -3));
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(WavFile, TwoWritersForOneTargetDoNotShareTheirTemporaryFile) {
    const fs::path target = dir / "out.wav";
    WavWriter a(target.string());
    WavWriter b(target.string());
    // Neither writer has committed, so the target does not exist and both entries are temporary
    // files. A shared one would show as a single entry.
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(WavFile, AnUnwritablePathFailsWithItsNameAndTheReasonAndLeavesNothing) {
    {
        std::ofstream(dir / "plain") << "a file, not a directory";
    }
    struct Case {
        fs::path path;
        std::string reason;
    };
    // The first path has a parent that does not exist, the second a parent that is a plain file,
    // and the third ends in a slash and so names the directory itself. Taking the reasons from
    // strerror keeps the test to the system's own wording.
    for (const Case& c : {Case{dir / "missing" / "out.wav", std::strerror(ENOENT)},
                          Case{dir / "plain" / "out.wav", std::strerror(ENOTDIR)}, Case{dir / "", "directory"}}) {
        try {
            WavWriter writer(c.path.string());
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.path.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
    // The failed attempts leave no temporary file behind and do not touch the plain file.
    EXPECT_EQ(entries(), std::vector<std::string>{"plain"});
}

} // namespace
} // namespace trazolin
