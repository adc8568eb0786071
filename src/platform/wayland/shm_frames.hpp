#pragma once
// Shows the raster on the window's Wayland surface from buffers in shared memory, scaled by the
// largest whole factor that fits the window and centred on black (below 640 × 480, scaled down
// by sampling). A buffer is written only where it is behind the picture, and only what changed
// since the last frame is damaged. Each frame waits for the compositor to ask for it (see
// CompositorLink), so a window that is not seen is not drawn. A buffer the compositor still
// reads is never written: up to three take turns.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster/caption.hpp"
#include "platform/raster/changed_region.hpp"
#include "platform/raster/raster_scaling.hpp"
#include "runtime/screen.hpp"

struct wl_buffer;

namespace trazolin {

class CompositorLink;

class ShmFrames {
public:
    explicit ShmFrames(CompositorLink& link);
    ~ShmFrames();
    ShmFrames(const ShmFrames&) = delete;
    ShmFrames& operator=(const ShmFrames&) = delete;

    // The window is now width × height pixels (or lost what it showed): the next frame is sent
    // whole, in buffers of that size.
    void resized(int width, int height);
    // Shows the surface as it stands, with `caption` over it (none when empty); false when the
    // picture did not change (a new caption alone is sent, but is no frame), when the compositor
    // has not asked for the frame yet, or when no buffer is free.
    bool present(const DisplaySurface& surface, std::string_view caption);

    // A buffer: its memory, and the picture it holds.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint8_t* pixels = nullptr;
        std::size_t bytes = 0;
        bool busy = false;  // the compositor may still read it
        bool bordersDrawn = false;
        ShownPicture held;
    };

private:
    Buffer* freeBuffer();
    std::unique_ptr<Buffer> newBuffer() const;
    void write(Buffer& buffer, const DisplaySurface& surface) const;
    void damage(RasterRect changed) const;
    void damageArea(int x, int y, int width, int height) const;
    void dropBuffers();

    CompositorLink& link_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    int width_ = 0;
    int height_ = 0;
    Placement target_;
    ShownPicture shown_;  // what the compositor shows
    bool wholeWindowNew_ = true;
    std::string caption_;
    CaptionLayout captionLayout_;
    std::array<std::uint32_t, 16> colours_{};
};

} // namespace trazolin
