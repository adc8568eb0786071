/*
 * Turns pictures of colour numbers into FFmpeg frames, as YUV 4:2:0 or as packed 32-bit pixels,
 * scaled by a whole factor. One frame is kept and reused: each picture is compared with the last
 * one, and only the span of rows that differs is converted again. This holds only as long as held_
 * and the frame's pixels show the same picture.
 */
#include "platform/encoders/palette_frame.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <stdexcept>


namespace trazolin {
namespace {

constexpr int width = DisplaySurface::width;
constexpr int height = DisplaySurface::height;

// The rows from the first to the last where two rasters differ (first == end when none does).
std::pair<int, int> changedRows(const std::uint8_t* before, const std::uint8_t* now) {
    const auto differs = [&](int y) {
        const auto row = static_cast<std::ptrdiff_t>(y) * width;
        return std::memcmp(before + row, now + row, width) != 0;
    };
    // Equal rasters run this to 480, where the search from the bottom stops at once, giving {480,
    // 480}. Changes in rows 10 and 300 alone give {10, 301}, the equal rows between them included.
    int first = 0;
    while (first < height && !differs(first)) ++first;
    int end = height;
    while (end > first && !differs(end - 1)) --end;
    return {first, end};
}

} // namespace

PaletteFrame::PaletteFrame(AVPixelFormat format, int scale)
    : frame_(av_frame_alloc()), scale_(scale), held_(std::size_t{width} * height) {
    if (!frame_) throw std::runtime_error("a frame: " + avReason(AVERROR(ENOMEM)));
    frame_->format = format;
    frame_->width = width * scale;
    frame_->height = height * scale;
    // The buffer is sized from the format, width and height, so these must be set before; 0 leaves
    // the alignment to FFmpeg.
    if (const int made = av_frame_get_buffer(frame_.get(), 0); made < 0) {
        throw std::runtime_error("a frame: " + avReason(made));
    }
    if (format == AV_PIX_FMT_YUV420P) toYuv_.emplace(scale);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Red 255, green 128, blue 0 becomes 0x00FF8000, which a little-endian machine stores as
        // the bytes 00 80 FF 00: blue, green, red, unused.
        bgr0_[i] = (std::uint32_t{palette[i].red} << 16) | (std::uint32_t{palette[i].green} << 8) | palette[i].blue;
    }
}

// The frame returned still belongs to this object, and the next call may draw over it.
AVFrame* PaletteFrame::picture(const std::uint8_t* colours) {
    // A codec that still holds the buffer gets a copy of it here, so what it shows is kept.
    if (const int writable = av_frame_make_writable(frame_.get()); writable < 0) {
        throw std::runtime_error("a frame: " + avReason(writable));
    }
    // Until a first picture is held the frame's pixels mean nothing, so all rows are filled.
    const auto [first, end] = holds_ ? changedRows(held_.data(), colours) : std::pair{0, height};
    fillRows(colours, first, end);
    const auto from = static_cast<std::ptrdiff_t>(first) * width;
    // Rows outside the span are equal already, so copying these alone makes held_ the whole new
    // picture.
    std::copy(colours + from, colours + static_cast<std::ptrdiff_t>(end) * width, held_.begin() + from);
    holds_ = true;
    return frame_.get();
}

void PaletteFrame::fillRows(const std::uint8_t* colours, int first, int end) {
    AVFrame* frame = frame_.get();
    if (toYuv_) {
        toYuv_->convertRows(FramePixels(colours, held_.size()), frame->data, frame->linesize, first, end);
        return;
    }
    const std::array<std::uint32_t, 16> bgr0 = bgr0_;
    const int scale = scale_;
    for (int y = first; y < end; ++y) {
        // Rows are found by linesize, counted in bytes, because FFmpeg may pad them beyond width ·
        // scale · 4.
        std::uint8_t* const start = frame->data[0] + static_cast<std::ptrdiff_t>(y * scale) * frame->linesize[0];
        auto* row = reinterpret_cast<std::uint32_t*>(start);
        const std::uint8_t* source = colours + static_cast<std::ptrdiff_t>(y) * width;
        if (scale == 1) {
            for (int x = 0; x < width; ++x) row[x] = bgr0[source[x] & 15];
            continue;
        }
        for (int x = 0; x < width; ++x, row += scale) std::fill_n(row, scale, bgr0[source[x] & 15]);
        // The first scaled row is already filled, so scale − 1 copies below it complete the block.
        for (int copy = 1; copy < scale; ++copy) {
            std::copy_n(start, width * scale * 4, start + static_cast<std::ptrdiff_t>(copy) * frame->linesize[0]);
        }
    }
}

} // namespace trazolin
