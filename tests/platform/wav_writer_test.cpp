/*
 * Writes small WAV outputs through WavWriter and reads them back byte by byte, checking the
 * 44-byte header and the samples after it. Files go to a scratch folder and are read once commit
 * has been called. The last test sends the output into a pipe instead, where the size fields
 * cannot be filled in afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/outputs/wav_writer.hpp"
#include "scratch_folder.hpp"

namespace trazolin {
namespace {

// Lowest byte first, as WAV stores numbers. The top byte is widened to unsigned before its shift,
// because 0x80 or more shifted by 24 would not fit a signed int. The caller must make sure that
// four bytes are there.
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
    static std::vector<unsigned char> contents(const std::string& path) {
        const std::string bytes = test::readFile(path);
        return {bytes.begin(), bytes.end()};
    }
    OutputTarget target(const std::string& name) {
        return OutputTarget("--wav", folder.path(name), OutputTarget::Content::binary);
    }
    test::ScratchFolder folder;
};

TEST_F(WavFile, HoldsAPcmHeaderAndTheSamplesInOrder) {
    const std::vector<std::int16_t> first{0, 1, -1, 32767};
    const std::vector<std::int16_t> second{-32768, 1234};
    {
        OutputTarget out = target("out.wav");
        WavWriter writer(out);
        writer.append(first);
        writer.append(second);
        // An empty append must change neither the count of 6 nor the data.
        writer.append({});
        EXPECT_EQ(writer.samplesWritten(), 6u);
        writer.commit();
    }
    // Nothing but the finished file may be left in the folder, so a leftover working file would
    // fail here.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.wav"});
    const std::vector<unsigned char> b = contents(folder.path("out.wav"));
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(textAt(b, 0), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus 12 for six samples of two
    // bytes.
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
    // The cast brings back the sign: bytes 00 80 read as 32768 and become -32768.
    for (std::size_t at = 44; at < b.size(); at += 2) samples.push_back(static_cast<std::int16_t>(u16At(b, at)));
    EXPECT_EQ(samples, (std::vector<std::int16_t>{0, 1, -1, 32767, -32768, 1234}));
}

TEST_F(WavFile, WithoutSamplesIsAnEmptyDataChunk) {
    OutputTarget out = target("silent.wav");
    WavWriter writer(out);
    writer.commit();
    const std::vector<unsigned char> b = contents(folder.path("silent.wav"));
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(u32At(b, 4), 36u);
    EXPECT_EQ(u32At(b, 40), 0u);
}

TEST_F(WavFile, AStreamThatCannotSeekSaysItsLengthIsUnknown) {
    // Standard output into a pipe: the header cannot be mended at the end.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Keeps the real standard output so that it can be put back before the checks, whose messages
    // would otherwise go into the pipe.
    const int savedOutput = ::dup(STDOUT_FILENO);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    {
        OutputTarget out("--wav", "-", OutputTarget::Content::binary);
        WavWriter writer(out);
        // Three samples make 50 bytes in all, little enough for the pipe to hold until they are
        // read below, with no second thread.
        writer.append(std::vector<std::int16_t>(3, 5));
        writer.commit();
    }
    ::dup2(savedOutput, STDOUT_FILENO);
    ::close(savedOutput);
    ::close(pipeEnds[1]);
    // Larger than the 50 bytes awaited, so surplus output would show in the count read.
    std::vector<unsigned char> b(100);
    const ssize_t got = ::read(pipeEnds[0], b.data(), b.size());
    ::close(pipeEnds[0]);
    ASSERT_EQ(got, 44 + 6);
    EXPECT_EQ(u32At(b, 4), 0xFFFFFFFFu);
    EXPECT_EQ(u32At(b, 40), 0xFFFFFFFFu);
    EXPECT_EQ(u16At(b, 44), 5u);
}

} // namespace
} // namespace trazolin
