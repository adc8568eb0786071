#include "platform/common/wav_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace trazolin {
namespace {

constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t channels = 1;
constexpr std::uint16_t bytesPerSample = 2;
constexpr std::uint32_t headerBytes = 44;
constexpr long riffSizeOffset = 4;
constexpr long dataSizeOffset = 40;
// The RIFF size field counts the file less its first eight bytes, in 32 bits.
constexpr std::uint64_t largestData = 0xFFFFFFFFu - (headerBytes - 8);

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

// A name beside the target that no other writer, in this process or another, is using.
std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path target(path);
    const std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                             std::to_string(serial++);
    return (target.parent_path() / name).string();
}

} // namespace

WavWriter::WavWriter(const std::string& path) : path_(path) {
    if (std::filesystem::path(path).filename().empty()) fail(EISDIR);
    int fd = -1;
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temporaryPath_ = temporaryNameFor(path);
        fd = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
            const int error = errno;
            temporaryPath_.clear();
            fail(error);
        }
    }
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        fail(error);
    }
    const auto h = header(0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) fail(errno);
}

WavWriter::~WavWriter() {
    if (!committed_) discard();
}

void WavWriter::append(std::span<const std::int16_t> samples) {
    if (file_ == nullptr) closed();
    if (dataBytes_ + samples.size() * bytesPerSample > largestData) {
        throw std::runtime_error("cannot write " + path_ + ": the sound is too long for a WAV file");
    }
    // Little-endian whatever the host, a chunk at a time.
    std::array<unsigned char, 4096> bytes;
    std::size_t done = 0;
    while (done < samples.size()) {
        const std::size_t count = std::min(samples.size() - done, bytes.size() / bytesPerSample);
        for (std::size_t i = 0; i < count; ++i) {
            putU16(&bytes[i * bytesPerSample], static_cast<std::uint16_t>(samples[done + i]));
        }
        const std::size_t size = count * bytesPerSample;
        if (std::fwrite(bytes.data(), 1, size, file_) != size) fail(errno);
        done += count;
    }
    dataBytes_ += samples.size() * bytesPerSample;
}

void WavWriter::commit() {
    if (committed_) return;
    if (file_ == nullptr) closed();
    unsigned char size[4];
    putU32(size, static_cast<std::uint32_t>(dataBytes_ + headerBytes - 8));
    if (std::fseek(file_, riffSizeOffset, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) fail(errno);
    putU32(size, static_cast<std::uint32_t>(dataBytes_));
    if (std::fseek(file_, dataSizeOffset, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) fail(errno);
    std::FILE* const file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) fail(errno);
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) fail(errno);
    committed_ = true;
}

void WavWriter::fail(int error) {
    discard();
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(error != 0 ? error : EIO));
}

void WavWriter::closed() {
    throw std::runtime_error("cannot write " + path_ + ": the file was closed by an earlier failure");
}

void WavWriter::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}

} // namespace trazolin
