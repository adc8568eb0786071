#pragma once
// Shows the surface: the whole screen, or a window, the 640 × 480 raster scaled by a whole
// factor with nearest-neighbour sampling and centred on black. Presenting never waits for the
// screen's refresh, so it can never hold the steps back.
//
// With a graphics processor the raster goes up as a texture that it scales. Without one (or with
// OpenGL drawn by the processor, as under Xvfb) this host scales the raster itself straight into
// the window's frame buffer and sends only the rectangle that changed, which costs far less.

#include <SDL_render.h>
#include <SDL_video.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/common/changed_region.hpp"
#include "runtime/clock.hpp"
#include "runtime/screen.hpp"

namespace trazolin {

struct DisplayChoice {
    bool window = false;  // false: the whole screen
    int scale = 0;        // a window's factor; 0: the largest that fits the screen
    int screen = -1;      // the display (monitor) to show on; -1: the one the pointer is on
};

// Where the raster goes in an output of width × height pixels: the largest whole factor that
// fits, centred (scaled down to fit, keeping its shape, in an output smaller than the raster).
SDL_Rect letterbox(int width, int height);

// Writes the raster (or only its `part`), each pixel as `factor` × `factor` pixels of
// colours[colour number], into 32-bit pixels whose rows lie `pitch` bytes apart and whose
// first is the raster's top left corner.
void scaleRaster(const DisplaySurface& surface, const std::array<std::uint32_t, 16>& colours, int factor,
                 std::uint8_t* pixels, int pitch, RasterRect part = {});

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
    // The time between two frames: the screen's refresh period, at most 1/30 s.
    Nanoseconds framePeriod() const { return framePeriod_; }

    // Shows the surface as it stands, sending only what changed since the last frame; false,
    // and nothing sent, when nothing did.
    bool present(const DisplaySurface& surface);
    // The output's size changed, or its contents were lost.
    void resized();
    // Closes the window (a full screen returns as it was) and lets the video go.
    void close();
    // Forgets the window and the video without a word to the display: for a display that is
    // gone, where any call would only meet the dead connection.
    void abandon();

private:
    std::optional<std::string> createWindow(DisplayChoice choice);
    bool createRenderer();
    bool takeFrameBuffer();
    void presentTexture(const DisplaySurface& surface, RasterRect changed);
    void presentFrameBuffer(const DisplaySurface& surface, RasterRect changed);

    SDL_Window* window_ = nullptr;
    bool videoStarted_ = false;
    // One of the two ways to show: a renderer with its texture, or the window's frame buffer.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Surface* frameBuffer_ = nullptr;
    bool bordersDrawn_ = false;
    ShownPicture shown_;
    std::array<std::uint32_t, 16> colours_{};

    SDL_Rect target_{0, 0, DisplaySurface::width, DisplaySurface::height};
    Nanoseconds framePeriod_ = nanosecondsPerSecond / 60;
};

} // namespace trazolin
