/*
 * Writes a WAV header, then the samples as they come, and on a seekable target goes back to fill
 * in the two sizes once they are known. The constructor writes the header, append() adds samples,
 * and commit() comes last, since its seeks leave the position inside the header. dataBytes_ ties
 * them together: it bounds append() and gives commit() its sizes.
 */
#include "platform/outputs/wav_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace trazolin {
namespace {

constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t channels = 1;
constexpr std::uint16_t bytesPerSample = 2;
constexpr std::uint32_t headerBytes = 44;
constexpr std::int64_t riffSizeOffset = 4;
constexpr std::int64_t dataSizeOffset = 40;
// What a stream of unknown length puts in both size fields.
constexpr std::uint32_t unknownSize = 0xFFFFFFFFu;

void putU16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void putU32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

std::array<unsigned char, headerBytes> header(std::uint32_t riffSize, std::uint32_t dataSize) {
    std::array<unsigned char, headerBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    putU32(&h[4], riffSize);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    putU32(&h[16], 16);
    putU16(&h[20], pcmFormat);
    putU16(&h[22], channels);
    putU32(&h[24], WavWriter::sampleRate);
    putU32(&h[28], WavWriter::sampleRate * channels * bytesPerSample);
    putU16(&h[32], channels * bytesPerSample);
    putU16(&h[34], 8 * bytesPerSample);
    std::memcpy(&h[36], "data", 4);
    putU32(&h[40], dataSize);
    return h;
}

} // namespace

WavWriter::WavWriter(OutputTarget& target) : target_(target) {
    // The RIFF size leaves out its own first 8 bytes, so a header without samples counts 44 - 8 =
    // 36.
    const auto h = target_.seekable() ? header(headerBytes - 8, 0) : header(unknownSize, unknownSize);
    target_.write(h.data(), h.size());
}

void WavWriter::append(std::span<const std::int16_t> samples) {
    // Checked before a byte is written. The limit leaves room for those 36 header bytes, so the
    // sums in commit() fit 32 bits.
    if (dataBytes_ + samples.size() * bytesPerSample > largestData) {
        throw std::runtime_error(target_.named() + ": cannot write it: the sound is too long for a WAV file");
    }
    // Little-endian whatever the host, a chunk at a time.
    std::array<unsigned char, 4096> bytes;
    std::size_t done = 0;
    while (done < samples.size()) {
        // At most 4096 / 2 = 2048 samples a turn: 5000 go out as 2048, 2048 and 904.
        const std::size_t count = std::min(samples.size() - done, bytes.size() / bytesPerSample);
        for (std::size_t i = 0; i < count; ++i) {
            // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
            putU16(&bytes[i * bytesPerSample], static_cast<std::uint16_t>(samples[done + i]));
        }
        target_.write(bytes.data(), count * bytesPerSample);
        done += count;
    }
    dataBytes_ += samples.size() * bytesPerSample;
}

void WavWriter::commit() {
    if (target_.seekable()) {
        unsigned char size[4];
        // 1000 samples make 2000 data bytes and a RIFF size of 2036.
        putU32(size, static_cast<std::uint32_t>(dataBytes_ + headerBytes - 8));
        target_.seek(riffSizeOffset);
        target_.write(size, 4);
        putU32(size, static_cast<std::uint32_t>(dataBytes_));
        target_.seek(dataSizeOffset);
        target_.write(size, 4);
    }
    target_.commit();
}

} // namespace trazolin
