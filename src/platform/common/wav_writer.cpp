/*
 * Writes a 44-byte header with empty sizes, streams the samples after it, and goes back on commit
 * to fill in the two size fields. The running byte count in dataBytes_ supplies those sizes and
 * guards the format's 32-bit limit. Write errors discard the staged file, after which stream()
 * refuses further appends.
 */
#include "platform/common/wav_writer.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace trazolin {
namespace {

constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t channels = 1;
constexpr std::uint16_t bytesPerSample = 2;
constexpr std::uint32_t headerBytes = 44;
// The two offsets must match where header() puts these sizes, since commit overwrites them in
// place.
constexpr long riffSizeOffset = 4;
constexpr long dataSizeOffset = 40;
// The RIFF size field counts the file less its first eight bytes, in 32 bits.
constexpr std::uint64_t largestData = 0xFFFFFFFFu - (headerBytes - 8);

// Low byte first, as WAV requires: 0x1234 becomes 34 12.
void putU16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void putU32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

std::array<unsigned char, headerBytes> header(std::uint32_t dataBytes) {
    std::array<unsigned char, headerBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The file size less eight: 96,000 bytes of sound give 96,036.
    putU32(&h[4], dataBytes + headerBytes - 8);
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
    putU32(&h[40], dataBytes);
    return h;
}

} // namespace

WavWriter::WavWriter(const std::string& path) : file_(path) {
    const auto h = header(0);
    if (std::fwrite(h.data(), 1, h.size(), stream()) != h.size()) fail(errno);
}

void WavWriter::append(std::span<const std::int16_t> samples) {
    std::FILE* const out = stream();
    // Checked before anything is written, so a refused call leaves the file and the count as they
    // were.
    if (dataBytes_ + samples.size() * bytesPerSample > largestData) {
        throw std::runtime_error("cannot write " + path() + ": the sound is too long for a WAV file");
    }
    // Little-endian whatever the host, a chunk at a time.
    std::array<unsigned char, 4096> bytes;
    std::size_t done = 0;
    while (done < samples.size()) {
        // At most 2048 samples fit in the buffer, so 5000 go out as 2048, 2048 and 904.
        const std::size_t count = std::min(samples.size() - done, bytes.size() / bytesPerSample);
        for (std::size_t i = 0; i < count; ++i) {
            // The cast keeps the two's complement bits: -1 is stored as FF FF.
            putU16(&bytes[i * bytesPerSample], static_cast<std::uint16_t>(samples[done + i]));
        }
        const std::size_t size = count * bytesPerSample;
        if (std::fwrite(bytes.data(), 1, size, out) != size) fail(errno);
        done += count;
    }
    dataBytes_ += samples.size() * bytesPerSample;
}

void WavWriter::commit() {
    if (file_.stream() == nullptr) return;  // committed already
    std::FILE* const out = file_.stream();
    unsigned char size[4];
    putU32(size, static_cast<std::uint32_t>(dataBytes_ + headerBytes - 8));
    // The sizes are known only now. Both are patched before the staged file is committed, because
    // that closes the stream.
    if (std::fseek(out, riffSizeOffset, SEEK_SET) != 0 || std::fwrite(size, 1, 4, out) != 4) fail(errno);
    putU32(size, static_cast<std::uint32_t>(dataBytes_));
    if (std::fseek(out, dataSizeOffset, SEEK_SET) != 0 || std::fwrite(size, 1, 4, out) != 4) fail(errno);
    file_.commit();
}

std::FILE* WavWriter::stream() {
    std::FILE* const out = file_.stream();
    if (out == nullptr) {
        throw std::runtime_error("cannot write " + path() + ": the file was closed by an earlier failure");
    }
    return out;
}

// The caller passes errno in as an argument, so it is saved before discard can change it. A zero
// becomes EIO, which avoids a message that reports success.
void WavWriter::fail(int error) {
    file_.discard();
    throw std::runtime_error("cannot write " + path() + ": " + std::strerror(error != 0 ? error : EIO));
}

} // namespace trazolin
