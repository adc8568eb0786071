#include "platform/encoders/gif_encoder.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/raster/changed_region.hpp"

namespace trazolin {
namespace {

constexpr int width = DisplaySurface::width;
constexpr int height = DisplaySurface::height;
constexpr std::int64_t longestDelay = 65535;  // hundredths in the format's 16 bits
constexpr std::int64_t shortestDelay = 2;      // viewers show shorter ones for ten

} // namespace

int GifEncoder::writeToDescriptor(GifFileType* gif, const std::uint8_t* bytes, int size) {
    auto* out = static_cast<BufferedDescriptor*>(gif->UserData);
    out->append(bytes, static_cast<std::size_t>(size));
    return out->error() == 0 ? size : 0;
}

GifEncoder::GifEncoder(const VideoSettings& settings)
    : settings_(settings),
      out_(settings.descriptor),
      shown_(static_cast<std::size_t>(width) * height),
      older_(shown_.size()),
      newer_(shown_.size()) {
    int error = 0;
    gif_ = EGifOpen(&out_, &GifEncoder::writeToDescriptor, &error);
    if (gif_ == nullptr) fail(error);
    EGifSetGifVersion(gif_, true);
    std::array<GifColorType, palette.size()> colours;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] = GifColorType{palette[i].red, palette[i].green, palette[i].blue};
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    if (map == nullptr) fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    const int described = EGifPutScreenDesc(gif_, width, height, 8, background, map);
    GifFreeMapObject(map);
    if (described != GIF_OK) fail(gif_->Error);
    // Loops for ever: the application extension that viewers read for it.
    static const std::uint8_t loopForEver[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, loopForEver) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK) {
        fail(gif_->Error);
    }
}

GifEncoder::~GifEncoder() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

std::int64_t GifEncoder::hundredthsAt(std::int64_t frame) const {
    const std::int64_t fps = settings_.framesPerSecond;
    return (frame * 200 + fps) / (2 * fps);
}

void GifEncoder::addFrame(FramePixels colours) {
    const std::int64_t start = hundredthsAt(frames_++);
    if (held_ > 0 && std::equal(colours.begin(), colours.end(), newer_.begin())) return;
    if (held_ > 0 && start - newerStart_ < shortestDelay) {
        // The newer picture would show too briefly: this one takes its place.
        std::copy(colours.begin(), colours.end(), newer_.begin());
        return;
    }
    if (held_ == 2) writeFrame(older_, newerStart_ - olderStart_);
    if (held_ > 0) {
        std::swap(older_, newer_);
        olderStart_ = newerStart_;
    }
    std::copy(colours.begin(), colours.end(), newer_.begin());
    newerStart_ = start;
    held_ = std::min(held_ + 1, 2);
}

void GifEncoder::finish(Nanoseconds length) {
    const std::int64_t end = std::max((length + 5'000'000) / 10'000'000, newerStart_);
    if (held_ == 2 && end - newerStart_ < shortestDelay) {
        // The last picture would show too briefly: the one before it lasts to the end.
        writeFrame(older_, end - olderStart_);
    } else {
        if (held_ == 2) writeFrame(older_, newerStart_ - olderStart_);
        if (held_ > 0) writeFrame(newer_, end - newerStart_);
    }
    held_ = 0;
    int error = 0;
    GifFileType* gif = gif_;
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) != GIF_OK) fail(error);
    out_.flush();
    if (out_.error() != 0) throw writeFailure(settings_.name, std::strerror(out_.error()));
}

void GifEncoder::writeFrame(const std::vector<std::uint8_t>& picture, std::int64_t delay) {
    RasterRect area;  // the whole raster
    int transparent = NO_TRANSPARENT_COLOR;
    if (wroteFrame_) {
        // A picture the same as the one shown: one pixel, for the delay.
        area = changedBetween(shown_.data(), picture.data()).value_or(RasterRect{0, 0, 1, 1});
        // A colour none of the changed pixels takes stands for the pixels left as they were.
        unsigned used = 0;
        for (int y = area.y; y < area.y + area.height; ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) {
                const auto at = static_cast<std::size_t>(y * width + x);
                if (shown_[at] != picture[at]) used |= 1u << picture[at];
            }
        }
        for (int colour = 0; colour < 16 && transparent == NO_TRANSPARENT_COLOR; ++colour) {
            if ((used & (1u << colour)) == 0) transparent = colour;
        }
    }
    const int w = area.width;
    const int h = area.height;
    image_.resize(static_cast<std::size_t>(w) * h);
    std::uint8_t* out = image_.data();
    for (int y = area.y; y < area.y + h; ++y) {
        const auto row = static_cast<std::size_t>(y * width);
        for (int x = area.x; x < area.x + w; ++x) {
            const std::uint8_t colour = picture[row + static_cast<std::size_t>(x)];
            *out++ = transparent != NO_TRANSPARENT_COLOR && colour == shown_[row + static_cast<std::size_t>(x)]
                         ? static_cast<std::uint8_t>(transparent)
                         : colour;
        }
        std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(area.x)), w,
                    shown_.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(area.x)));
    }
    writeImage(area.x, area.y, w, h, transparent, std::min(delay, longestDelay));
    wroteFrame_ = true;
    // A still longer than the format's longest delay goes on in one-pixel frames that change nothing.
    for (delay -= longestDelay; delay > 0; delay -= longestDelay) {
        image_.assign(1, shown_[0]);
        writeImage(0, 0, 1, 1, NO_TRANSPARENT_COLOR, std::min(delay, longestDelay));
    }
}

void GifEncoder::writeImage(int left, int top, int w, int h, int transparent, std::int64_t delay) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const auto size = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension) != GIF_OK ||
        EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) != GIF_OK ||
        EGifPutLine(gif_, image_.data(), w * h) != GIF_OK) {
        fail(gif_->Error);
    }
}

void GifEncoder::fail(int gifError) {
    if (out_.error() != 0) throw writeFailure(settings_.name, std::strerror(out_.error()));
    const char* reason = GifErrorString(gifError);
    throw writeFailure(settings_.name, reason != nullptr ? reason : "the GIF library failed");
}

} // namespace trazolin
