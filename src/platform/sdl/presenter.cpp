#include "platform/sdl/presenter.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string_view>

#include "platform/sdl/video_driver_choice.hpp"
#include "platform/sdl/window_icon.hpp"
#include "platform/wayland/compositor_fullscreen.hpp"

namespace trazolin {
namespace {

constexpr int rasterWidth = DisplaySurface::width;
constexpr int rasterHeight = DisplaySurface::height;
// Room left for a window's title bar and frame when its factor is chosen to fit the screen.
constexpr int decorationAllowance = 64;
// A display that reports a lower rate is still served at this one, and a display that reports none
// is taken to have the usual rate.
constexpr int slowestRefresh = 30;
constexpr int usualRefresh = 60;

// OpenGL drawn by the processor costs far more than scaling into the frame buffer.
bool drawsOpenGlInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // Whatever cannot be found out here counts as not software, which keeps the renderer.
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    // Compares only the first six letters, so that SDL's OpenGL ES renderers match too.
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    constexpr unsigned int glRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(glRenderer));
    if (name == nullptr) return false;
    const std::string_view view = name;
    // Searched for anywhere in the name, since drivers add details such as versions around it.
    for (const std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
        if (view.find(soft) != std::string_view::npos) return true;
    }
    return false;
}

// The display that the pointer is on (the first one when it is on none), or `asked`, as long
// as there is such a display.
std::optional<int> chosenDisplay(int asked) {
    const int count = SDL_GetNumVideoDisplays();
    // A negative number leaves the choice to the pointer. A number past the last display gives
    // nothing, which createWindow() turns into a message.
    if (asked >= 0) return asked < count ? std::optional<int>(asked) : std::nullopt;
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const SDL_Point pointer{x, y};
    for (int display = 0; display < count; ++display) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) return display;
    }
    return 0;
}

SDL_Rect asSdlRect(Placement placement) { return {placement.x, placement.y, placement.width, placement.height}; }

} // namespace

std::optional<std::string> Presenter::open(DisplayChoice choice) {
    if (isOpen()) return std::nullopt;
    chooseVideoDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return missingScreenReason(SDL_GetError());
    videoStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view driverName = driver != nullptr ? driver : "";
    if ((driverName == "offscreen" || driverName == "dummy") && !videoDriverAskedFor(driverName)) {
        close();
        return missingScreenReason("");
    }
    onWayland_ = driverName == "wayland";
    if (auto refusal = createWindow(choice)) {
        close();
        return refusal;
    }
    return std::nullopt;
}

std::optional<std::string> Presenter::createWindow(DisplayChoice choice) {
    const std::optional<int> display = chosenDisplay(choice.screen);
    if (!display) {
        const int count = SDL_GetNumVideoDisplays();
        return "there is no screen " + std::to_string(choice.screen) + "; this display has " + std::to_string(count) +
               (count == 1 ? " screen, 0" : " screens, 0 to " + std::to_string(count - 1));
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(*display, &desktop) != 0) return std::string(SDL_GetError());
    // A compositor asks for each frame itself: the period only keeps frames from coming faster
    // than the fastest monitor's.
    const int refresh = onWayland_ ? fastestRefresh() : desktop.refresh_rate > 0 ? desktop.refresh_rate : usualRefresh;
    framePeriod_ = nanosecondsPerSecond / std::max(refresh, slowestRefresh);

    // Only the compositor knows which monitor its user looks at.
    const bool compositorChoosesScreen = onWayland_ && !choice.window && choice.screen < 0;
    // On a Wayland output of scale 2 or more, our buffers have the output's own pixels: a
    // picture the compositor enlarged would be blurred.
    Uint32 flags = SDL_WINDOW_HIDDEN | (onWayland_ ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    int width = desktop.w;
    int height = desktop.h;
    if (choice.window) {
        SDL_Rect usable{0, 0, desktop.w, desktop.h};
        SDL_GetDisplayUsableBounds(*display, &usable);
        const int fits = std::max(1, std::min(usable.w / rasterWidth, (usable.h - decorationAllowance) / rasterHeight));
        int factor = choice.scale <= 0 ? fits : choice.scale;
        if (factor > fits) {
            // A window far larger than the screen only shows a corner of the picture, slowly.
            std::fprintf(stderr, "trazolin: --scale %d does not fit the %d × %d screen; the window is scaled by %d\n",
                         factor, usable.w, usable.h, fits);
            factor = fits;
        }
        width = rasterWidth * factor;
        height = rasterHeight * factor;
        flags |= SDL_WINDOW_RESIZABLE;
    } else if (compositorChoosesScreen) {
        // Made full screen once it exists, at the size the compositor gives it.
        flags |= SDL_WINDOW_RESIZABLE;
    } else {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // A full screen takes the display that the window is placed on.
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(*display));
    window_ = SDL_CreateWindow("trazolin", centred, centred, width, height, flags);
    if (window_ == nullptr) return std::string(SDL_GetError());
    // On Wayland the icon is the desktop entry's, found by the window's app id.
    setWindowIcon(window_);
    if (onWayland_) {
        if (auto refusal = takeWaylandSurface()) return refusal;
    } else if (!createRenderer() && !takeFrameBuffer()) {
        return std::string(SDL_GetError());
    }
    if (!choice.window) SDL_ShowCursor(SDL_DISABLE);
    SDL_ShowWindow(window_);
    if (compositorChoosesScreen) {
        askFullscreenOnCompositorsOutput(waylandToplevel());
        // The full screen's size comes before the first frame, so that none is shown smaller.
        compositor_->roundTrip();
        compositor_->roundTrip();
        SDL_PumpEvents();
    }
    resized();
    return std::nullopt;
}

int Presenter::fastestRefresh() {
    int fastest = 0;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0) fastest = std::max(fastest, mode.refresh_rate);
    }
    return fastest > 0 ? fastest : usualRefresh;
}

std::optional<std::string> Presenter::takeWaylandSurface() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
        return std::string(SDL_GetError());
    }
    compositor_ = std::make_unique<CompositorLink>(info.info.wl.display, info.info.wl.surface);
    // A renderer the user chose draws instead of our buffers, its frames paced all the same.
    if (std::getenv("SDL_RENDER_DRIVER") != nullptr) {
        if (!createRenderer()) return std::string(SDL_GetError());
        return std::nullopt;
    }
    if (compositor_->shm() == nullptr) return "the compositor offers no shared memory for the window's buffers";
    shmFrames_ = std::make_unique<ShmFrames>(*compositor_);
    return std::nullopt;
}

xdg_toplevel* Presenter::waylandToplevel() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    return info.info.wl.xdg_toplevel;
}

bool Presenter::createRenderer() {
    // Presents never wait for the refresh: the steps keep their own pace.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const bool chosen = std::getenv("SDL_RENDER_DRIVER") != nullptr;  // SDL reads the choice itself
    // A driver chosen by the user may be of any kind, SDL's software one included. Otherwise only
    // an accelerated one is taken, and the frame buffer serves in its place.
    renderer_ = SDL_CreateRenderer(window_, -1, chosen ? 0 : SDL_RENDERER_ACCELERATED);
    if (renderer_ != nullptr && !chosen && drawsOpenGlInSoftware(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (renderer_ == nullptr) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 rasterWidth, rasterHeight);
    if (texture_ == nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        return false;
    }
    // Nearest keeps the raster's pixels sharp when they are enlarged; smoothing would blur them.
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const Rgb colour = palette[i];
        // Packed to match the texture's ARGB8888 format: red 0xAA, green 0x55 and blue 0 give
        // 0xFFAA5500.
        colours_[i] = 0xFF000000u | (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) |
                      std::uint32_t{colour.blue};
    }
    return true;
}

bool Presenter::takeFrameBuffer() {
    // The window's own frame buffer in the X server's shared memory, not one more texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    frameBuffer_ = SDL_GetWindowSurface(window_);
    if (frameBuffer_ == nullptr) return false;
    // scaleRaster() writes 32-bit values, so other formats are refused. The reason is left as
    // SDL's error, because createWindow() reports a failure through SDL_GetError().
    if (frameBuffer_->format->BytesPerPixel != 4) {
        SDL_SetError("a frame buffer of %d bytes a pixel", frameBuffer_->format->BytesPerPixel);
        frameBuffer_ = nullptr;
        return false;
    }
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const Rgb colour = palette[i];
        // The display decides this format, so SDL maps the colours instead of a fixed packing.
        colours_[i] = SDL_MapRGB(frameBuffer_->format, colour.red, colour.green, colour.blue);
    }
    return true;
}

bool Presenter::present(const DisplaySurface& surface, std::string_view caption) {
    if (compositor_ != nullptr) {
        compositor_->takeEvents();
        if (compositor_->waitingForFrame()) {
            frameHeld_ = true;
            return false;
        }
    }
    if (shmFrames_ != nullptr) return shmFrames_->present(surface, caption);
    const bool captionChanged = caption != caption_;
    if (captionChanged && caption.empty()) {
        // A caption taken away leaves the whole output to be drawn again.
        shown_.forget();
        bordersDrawn_ = false;
    }
    const std::optional<RasterRect> changed = shown_.changedIn(surface);
    if (!changed && !captionChanged) return false;
    caption_ = caption;
    if (renderer_ != nullptr) {
        // The renderer's present commits the request with the frame.
        if (compositor_ != nullptr) compositor_->requestFrame();
        presentTexture(surface, changed, captionChanged);
    }
    if (frameBuffer_ != nullptr) presentFrameBuffer(surface, changed);
    if (changed) shown_.shown(surface, *changed);
    return changed.has_value();
}

void Presenter::presentTexture(const DisplaySurface& surface, std::optional<RasterRect> changed, bool captionChanged) {
    void* pixels = nullptr;
    int pitch = 0;
    if (changed) {
        const SDL_Rect part{changed->x, changed->y, changed->width, changed->height};
        if (SDL_LockTexture(texture_, &part, &pixels, &pitch) == 0) {
            // The locked pixels begin at the part's corner.
            auto* origin = static_cast<std::uint8_t*>(pixels) - static_cast<std::ptrdiff_t>(changed->y) * pitch -
                           static_cast<std::ptrdiff_t>(changed->x) * 4;
            scaleRaster(surface, colours_, 1, origin, pitch, *changed);
            SDL_UnlockTexture(texture_);
        }
    }
    const bool captionShown = (captionChanged || captionTexture_ == nullptr) ? drawCaptionTexture() : !caption_.empty();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect target = asSdlRect(target_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    if (captionShown && captionTexture_ != nullptr) {
        const SDL_Rect box = asSdlRect(captionLayout_.box);
        SDL_RenderCopy(renderer_, captionTexture_, nullptr, &box);
    }
    SDL_RenderPresent(renderer_);
}

bool Presenter::drawCaptionTexture() {
    const Placement& box = captionLayout_.box;
    if (caption_.empty() || box.width <= 0 || box.height <= 0) return false;
    if (captionTexture_ == nullptr) {
        captionTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, box.width,
                                            box.height);
        if (captionTexture_ == nullptr) return false;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(captionTexture_, nullptr, &pixels, &pitch) != 0) return false;
    drawCaption(caption_, captionLayout_, colours_[defaultForeground], colours_[background],
                static_cast<std::uint8_t*>(pixels), pitch);
    SDL_UnlockTexture(captionTexture_);
    return true;
}

void Presenter::presentFrameBuffer(const DisplaySurface& surface, std::optional<RasterRect> changed) {
    if (SDL_MUSTLOCK(frameBuffer_) && SDL_LockSurface(frameBuffer_) != 0) return;
    if (!bordersDrawn_) SDL_FillRect(frameBuffer_, nullptr, SDL_MapRGB(frameBuffer_->format, 0, 0, 0));
    const int factor = target_.width / rasterWidth;
    if (changed && factor >= 1) {
        auto* origin = static_cast<std::uint8_t*>(frameBuffer_->pixels) +
                       static_cast<std::ptrdiff_t>(target_.y) * frameBuffer_->pitch +
                       static_cast<std::ptrdiff_t>(target_.x) * 4;
        scaleRaster(surface, colours_, factor, origin, frameBuffer_->pitch, *changed);
    }
    if (SDL_MUSTLOCK(frameBuffer_)) SDL_UnlockSurface(frameBuffer_);
    std::array<SDL_Rect, 2> sent{};
    int parts = 0;
    if (changed && factor < 1) {
        // An output smaller than the raster: the one case that is not a whole factor.
        SDL_Surface* raster = SDL_CreateRGBSurfaceWithFormat(0, rasterWidth, rasterHeight, 32,
                                                             frameBuffer_->format->format);
        if (raster == nullptr) return;
        scaleRaster(surface, colours_, 1, static_cast<std::uint8_t*>(raster->pixels), raster->pitch);
        SDL_Rect target = asSdlRect(target_);
        SDL_BlitScaled(raster, nullptr, frameBuffer_, &target);
        SDL_FreeSurface(raster);
        sent[parts++] = asSdlRect(target_);
    } else if (changed) {
        // Only what changed goes to the display.
        sent[parts++] = {target_.x + changed->x * factor, target_.y + changed->y * factor, changed->width * factor,
                         changed->height * factor};
    }
    // Over whatever the picture just put under it.
    const Placement& box = captionLayout_.box;
    if (!caption_.empty() && box.width > 0 && box.height > 0) {
        if (SDL_MUSTLOCK(frameBuffer_) && SDL_LockSurface(frameBuffer_) != 0) return;
        auto* corner = static_cast<std::uint8_t*>(frameBuffer_->pixels) +
                       static_cast<std::ptrdiff_t>(box.y) * frameBuffer_->pitch + static_cast<std::ptrdiff_t>(box.x) * 4;
        drawCaption(caption_, captionLayout_, colours_[defaultForeground], colours_[background], corner,
                    frameBuffer_->pitch);
        if (SDL_MUSTLOCK(frameBuffer_)) SDL_UnlockSurface(frameBuffer_);
        sent[parts++] = asSdlRect(box);
    }
    if (!bordersDrawn_) {
        SDL_UpdateWindowSurface(window_);
        bordersDrawn_ = true;
    } else if (parts > 0) {
        SDL_UpdateWindowSurfaceRects(window_, sent.data(), parts);
    }
}

void* Presenter::xConnection() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window_ == nullptr || SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

bool Presenter::compositorAsksForFrame() {
    if (compositor_ == nullptr) return false;
    compositor_->takeEvents();
    if (!compositor_->takeFrameRequest() || !frameHeld_) return false;
    frameHeld_ = false;
    return true;
}

std::optional<std::string> Presenter::compositorFailure() const {
    return compositor_ != nullptr ? compositor_->failure() : std::nullopt;
}

void Presenter::resized() {
    shown_.forget();
    if (shmFrames_ != nullptr) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSizeInPixels(window_, &width, &height);
        shmFrames_->resized(width, height);
        return;
    }
    int width = 0;
    int height = 0;
    if (renderer_ != nullptr) {
        if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
    } else if (frameBuffer_ != nullptr) {
        // A new size gives a new frame buffer.
        frameBuffer_ = SDL_GetWindowSurface(window_);
        if (frameBuffer_ == nullptr) return;
        width = frameBuffer_->w;
        height = frameBuffer_->h;
        bordersDrawn_ = false;
    } else {
        return;
    }
    target_ = letterbox(width, height);
    captionLayout_ = captionLayout(width, height);
    // A box of another size takes a texture of its size.
    if (captionTexture_ != nullptr) SDL_DestroyTexture(captionTexture_);
    captionTexture_ = nullptr;
}

void Presenter::abandon() {
    captionTexture_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    frameBuffer_ = nullptr;
    window_ = nullptr;
    videoStarted_ = false;
}

void Presenter::close() {
    // Ours go before the surface they draw on.
    shmFrames_.reset();
    compositor_.reset();
    frameHeld_ = false;
    if (captionTexture_ != nullptr) SDL_DestroyTexture(captionTexture_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);  // its frame buffer goes with it
    captionTexture_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    frameBuffer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
}

} // namespace trazolin
