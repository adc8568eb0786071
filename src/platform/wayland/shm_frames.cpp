/*
 * Sends the picture and its caption as shared memory buffers, redrawing as little as it can. Each
 * present runs the queued events first, so that releases and frame callbacks count, then compares
 * the surface with what was last shown, brings a free buffer up to date and commits it. Two kinds
 * of record make this work: shown_ decides what is damaged, while each buffer's held decides what
 * is written into it. Nothing is sent until resized has given a positive size.
 */
#include "platform/wayland/shm_frames.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>

#include "platform/wayland/compositor_link.hpp"

namespace trazolin {
namespace {

// With all of these busy, present gives up for now instead of waiting.
constexpr std::size_t mostBuffers = 3;
constexpr int rasterWidth = DisplaySurface::width;
// Damage in buffer pixels came with version 4 of the surface; before, in the surface's own,
// which are the same at a buffer scale of 1.
constexpr std::uint32_t bufferDamageVersion = 4;

// Runs from takeEvents, on the Buffer given to the listener, and makes it eligible for freeBuffer
// again.
void released(void* buffer, wl_buffer*) { static_cast<ShmFrames::Buffer*>(buffer)->busy = false; }

constexpr wl_buffer_listener bufferListener{released};

} // namespace

ShmFrames::ShmFrames(CompositorLink& link) : link_(link) {
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const Rgb colour = palette[i];
        // Packs a colour as 0xRRGGBB with the top byte unused, as XRGB8888 wants: red 0xAA, green
        // 0x55, blue 0 gives 0x00AA5500.
        colours_[i] = (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
    }
}

ShmFrames::~ShmFrames() { dropBuffers(); }

void ShmFrames::dropBuffers() {
    for (const auto& buffer : buffers_) {
        if (buffer->buffer != nullptr) wl_buffer_destroy(buffer->buffer);
        if (buffer->pixels != nullptr) munmap(buffer->pixels, buffer->bytes);
    }
    buffers_.clear();
}

// At an unchanged size the buffers are kept, but their borders and the record of the shown picture
// are dropped, so everything is drawn and damaged anew.
void ShmFrames::resized(int width, int height) {
    if (width != width_ || height != height_) {
        // A buffer's size and stride are fixed when it is made, so none survives a new size.
        dropBuffers();
        width_ = width;
        height_ = height;
        target_ = letterbox(width, height);
        captionLayout_ = captionLayout(width, height);
    }
    for (const auto& buffer : buffers_) buffer->bordersDrawn = false;
    shown_.forget();
    wholeWindowNew_ = true;
}

bool ShmFrames::present(const DisplaySurface& surface, std::string_view caption) {
    link_.takeEvents();
    if (link_.waitingForFrame() || width_ <= 0 || height_ <= 0) return false;
    const bool captionChanged = caption != caption_;
    // A caption taken away leaves the whole window to be drawn again.
    if (captionChanged && caption.empty()) resized(width_, height_);
    const std::optional<RasterRect> changed = shown_.changedIn(surface);
    if (!changed && !captionChanged) return false;
    Buffer* buffer = freeBuffer();
    if (buffer == nullptr) return false;
    // Stored only once a buffer is in hand: after an attempt that found none, the caption still
    // counts as changed and is tried again.
    caption_ = caption;
    write(*buffer, surface);
    // Over whatever the picture just put under it, in each buffer as it is sent.
    const Placement& box = captionLayout_.box;
    const bool captioned = !caption_.empty() && box.width > 0 && box.height > 0;
    if (captioned) {
        drawCaption(caption_, captionLayout_, colours_[defaultForeground], colours_[background],
                    buffer->pixels + static_cast<std::ptrdiff_t>(box.y) * width_ * 4 + static_cast<std::ptrdiff_t>(box.x) * 4,
                    width_ * 4);
    }
    wl_surface* target = link_.surface();
    // The callback belongs to the surface's pending state, so it has to be requested before the
    // commit that carries it.
    link_.requestFrame();
    wl_surface_attach(target, buffer->buffer, 0, 0);
    if (changed) damage(*changed);
    if (captioned) damageArea(box.x, box.y, box.width, box.height);
    wl_surface_commit(target);
    link_.flush();
    // From the commit until the release event the compositor may read these pixels, so freeBuffer
    // must pass this buffer over.
    buffer->busy = true;
    if (changed) shown_.shown(surface, *changed);
    wholeWindowNew_ = false;
    return changed.has_value();
}

ShmFrames::Buffer* ShmFrames::freeBuffer() {
    for (const auto& buffer : buffers_) {
        if (!buffer->busy) return buffer.get();
    }
    if (buffers_.size() >= mostBuffers) return nullptr;
    std::unique_ptr<Buffer> buffer = newBuffer();
    if (buffer == nullptr) return nullptr;
    // The listener keeps this raw pointer. It stays valid when the vector grows, because only the
    // unique_ptr moves and not the Buffer.
    wl_buffer_add_listener(buffer->buffer, &bufferListener, buffer.get());
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

// Returns null on failure, with the file closed and any mapping undone. The size is four bytes a
// pixel: 800 × 600 has a stride of 3200 and takes 1,920,000 bytes.
std::unique_ptr<ShmFrames::Buffer> ShmFrames::newBuffer() const {
    if (link_.shm() == nullptr) return nullptr;
    const int stride = width_ * 4;
    auto buffer = std::make_unique<Buffer>();
    buffer->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_);
    const int file = memfd_create("trazolin-frame", MFD_CLOEXEC);
    if (file < 0) return nullptr;
    // A new memory file is empty, and touching mapped pages past its end would raise SIGBUS, so it
    // gets its full size first.
    if (ftruncate(file, static_cast<off_t>(buffer->bytes)) == 0) {
        void* pixels = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (pixels != MAP_FAILED) {
            buffer->pixels = static_cast<std::uint8_t*>(pixels);
            wl_shm_pool* pool = wl_shm_create_pool(link_.shm(), file, static_cast<std::int32_t>(buffer->bytes));
            buffer->buffer = wl_shm_pool_create_buffer(pool, 0, width_, height_, stride, WL_SHM_FORMAT_XRGB8888);
            wl_shm_pool_destroy(pool);  // the buffer keeps the memory
        }
    }
    // The mapping and the pool hold the memory on their own, so the descriptor is not needed past
    // this point.
    close(file);
    if (buffer->buffer == nullptr) {
        if (buffer->pixels != nullptr) munmap(buffer->pixels, buffer->bytes);
        return nullptr;
    }
    return buffer;
}

void ShmFrames::write(Buffer& buffer, const DisplaySurface& surface) const {
    const int pitch = width_ * 4;
    if (!buffer.bordersDrawn) {
        // Clearing to black wipes the picture along with the borders, so the record of what the
        // buffer holds must go too.
        std::memset(buffer.pixels, 0, buffer.bytes);
        buffer.held.forget();
        buffer.bordersDrawn = true;
    }
    std::uint8_t* origin = buffer.pixels + static_cast<std::ptrdiff_t>(target_.y) * pitch +
                           static_cast<std::ptrdiff_t>(target_.x) * 4;
    // Whole division: a target narrower than the raster gives 0, which selects sampling.
    const int factor = target_.width / rasterWidth;
    if (factor < 1) {
        sampleRaster(surface, colours_, target_.width, target_.height, origin, pitch);
        // Sampling redraws the full target each time and never consults this record, so none is
        // kept.
        buffer.held.forget();
        return;
    }
    // What this buffer missed: the frames shown from the others since it was last written.
    const std::optional<RasterRect> behind = buffer.held.changedIn(surface);
    // The buffer already holds this picture, as can happen when only the caption changed.
    if (!behind) return;
    scaleRaster(surface, colours_, factor, origin, pitch, *behind);
    buffer.held.shown(surface, *behind);
}

// Maps a raster rectangle to window pixels. With factor 2 and the target at (320, 60), a 30 × 40
// change at (10, 20) becomes 60 × 80 at (340, 100). A new window is damaged whole, borders
// included, and a sampled picture over its full target.
void ShmFrames::damage(RasterRect changed) const {
    const int factor = target_.width / rasterWidth;
    int x = 0;
    int y = 0;
    int width = width_;
    int height = height_;
    if (!wholeWindowNew_) {
        x = target_.x;
        y = target_.y;
        width = target_.width;
        height = target_.height;
        if (factor >= 1) {
            x += changed.x * factor;
            y += changed.y * factor;
            width = changed.width * factor;
            height = changed.height * factor;
        }
    }
    damageArea(x, y, width, height);
}

void ShmFrames::damageArea(int x, int y, int width, int height) const {
    wl_surface* target = link_.surface();
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(target)) >= bufferDamageVersion) {
        wl_surface_damage_buffer(target, x, y, width, height);
    } else {
        wl_surface_damage(target, x, y, width, height);
    }
}

} // namespace trazolin
