#pragma once
// Shows the surface: the whole screen, or a window, the 640 × 480 raster scaled by a whole
// factor with nearest-neighbour sampling and centred on black. Presenting never waits for the
// screen's refresh, so it can never hold the steps back.
//
// On X11, with a graphics processor the raster goes up as a texture that it scales. Without one
// (or with OpenGL drawn by the processor, as under Xvfb) this host scales the raster itself
// straight into the window's frame buffer and sends only the rectangle that changed, which costs
// far less. On Wayland it does the same in buffers of its own (SDL has no frame buffer there),
// and each frame waits until the compositor asks for it.

#include <SDL_render.h>
#include <SDL_video.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/raster/caption.hpp"
#include "platform/raster/changed_region.hpp"
#include "platform/raster/raster_scaling.hpp"
#include "platform/wayland/compositor_link.hpp"
#include "platform/wayland/shm_frames.hpp"
#include "runtime/clock.hpp"
#include "runtime/screen.hpp"

struct xdg_toplevel;

namespace trazolin {

struct DisplayChoice {
    bool window = false;  // false: the whole screen
    int scale = 0;        // a window's factor; 0: the largest that fits the screen
    // The display (monitor) to show on; -1: the one the pointer is on (on Wayland, where no
    // program knows, the compositor's choice).
    int screen = -1;
};

class Presenter {
public:
    Presenter() = default;
    ~Presenter() { close(); }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Takes the display; the reason when there is none that shows anything.
    std::optional<std::string> open(DisplayChoice choice);
    bool isOpen() const { return window_ != nullptr; }
    SDL_Window* window() const { return window_; }
    // The window's X connection (an Xlib Display), for the watch on its loss; null when the
    // window is not an X window.
    void* xConnection() const;
    // Why the Wayland connection broke; nullopt while it holds, or when the window is not a
    // Wayland window.
    std::optional<std::string> compositorFailure() const;
    // Whether the compositor asked for a frame that present() held back: it is to be shown now.
    bool compositorAsksForFrame();
    // The time between two frames: the screen's refresh period, at most 1/30 s.
    Nanoseconds framePeriod() const { return framePeriod_; }

    // Shows the surface as it stands, sending only what changed since the last frame, with
    // `caption` drawn over it after scaling. True when the picture changed (a caption that
    // changed alone is sent, but is no frame).
    bool present(const DisplaySurface& surface, std::string_view caption);
    // The output's size changed, or its contents were lost.
    void resized();
    // Closes the window (a full screen returns as it was) and lets the video go.
    void close();
    // Forgets the window and the video without a word to the display: for a display that is
    // gone, where any call would only meet the dead connection.
    void abandon();

private:
    std::optional<std::string> createWindow(DisplayChoice choice);
    static int fastestRefresh();
    std::optional<std::string> takeWaylandSurface();
    xdg_toplevel* waylandToplevel() const;
    bool createRenderer();
    bool takeFrameBuffer();
    void presentTexture(const DisplaySurface& surface, std::optional<RasterRect> changed, bool captionChanged);
    void presentFrameBuffer(const DisplaySurface& surface, std::optional<RasterRect> changed);
    bool drawCaptionTexture();

    SDL_Window* window_ = nullptr;
    bool videoStarted_ = false;
    bool onWayland_ = false;
    // One of the two ways to show: a renderer with its texture, or the window's frame buffer.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Surface* frameBuffer_ = nullptr;
    SDL_Texture* captionTexture_ = nullptr;  // the caption's box, for the renderer
    bool bordersDrawn_ = false;
    // On Wayland: our line to the compositor, and our buffers unless the user chose a renderer.
    std::unique_ptr<CompositorLink> compositor_;
    std::unique_ptr<ShmFrames> shmFrames_;
    bool frameHeld_ = false;  // a frame waited for the compositor to ask for it
    std::string caption_;
    CaptionLayout captionLayout_;
    ShownPicture shown_;
    std::array<std::uint32_t, 16> colours_{};

    Placement target_;
    Nanoseconds framePeriod_ = nanosecondsPerSecond / 60;
};

} // namespace trazolin
