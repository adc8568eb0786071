// The SDL contenders: SDL2_gfx, and plain SDL2 as an SDL programmer would write it (a rectangle
// call, a line call, one points call a circle), on an 8-bit surface with the 16-colour palette
// and on an ARGB8888 one.

#include <SDL2/SDL.h>
#include <SDL2/SDL2_gfxPrimitives.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "contenders.hpp"
#include "runtime/screen.hpp"

namespace trazolin::bench {
namespace {

enum class Api { gfx, plain };

// Owns a surface and a software renderer that draws into it. The constructor fixes format and
// colour, prepare() stores the calls, and the draw methods go through SDL2_gfx or plain SDL
// according to `api_`. Pixels are cleared and read directly on the surface, past the renderer, so
// drawing must be flushed before either.
class SdlContender final : public Contender {
public:
    SdlContender(Api api, Uint32 format) : api_(api) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, DisplaySurface::width, DisplaySurface::height,
                                                  SDL_BITSPERPIXEL(format), format);
        if (surface_ == nullptr) throw std::runtime_error(SDL_GetError());
        // Only an indexed format has a palette; for ARGB8888 this step is skipped. The entries
        // must be in place before drawing, because SDL maps the drawing colour to an index by
        // looking for it in the palette.
        if (surface_->format->palette != nullptr) {
            SDL_Color colours[palette.size()];
            for (std::size_t i = 0; i < palette.size(); ++i) {
                colours[i] = {palette[i].red, palette[i].green, palette[i].blue, 255};
            }
            SDL_SetPaletteColors(surface_->format->palette, colours, 0, static_cast<int>(palette.size()));
        }
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (renderer_ == nullptr) throw std::runtime_error(SDL_GetError());
        const Rgb colour = palette[drawingColour];
        SDL_SetRenderDrawColor(renderer_, colour.red, colour.green, colour.blue, 255);
        // SDL2_gfx takes its colour as the bytes R, G, B, A in memory order.
        const Uint8 bytes[4] = {colour.red, colour.green, colour.blue, 255};
        // Copying the bytes keeps their order in memory on any machine; on a little-endian one red
        // ends up in the lowest byte of the number.
        std::memcpy(&gfxColour_, bytes, sizeof gfxColour_);
    }
    ~SdlContender() override {
        // The renderer goes first, since it still refers to the surface it draws into.
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    // Both pointers are owned, so a copy would free them a second time.
    SdlContender(const SdlContender&) = delete;
    SdlContender& operator=(const SdlContender&) = delete;

    void prepare(Kind kind, const std::vector<Call>& calls) override {
        kind_ = kind;
        calls_ = calls;
    }
    void drawAll() override {
        for (const Call& call : calls_) draw(call);
        // SDL may queue render commands instead of running them at once. Without the flush the
        // timing could leave out the drawing itself, and drawOne() could return before its pixels
        // are on the surface.
        SDL_RenderFlush(renderer_);
    }
    // Zero is the value setPixels() takes as not set, in both formats.
    void clear() override { SDL_FillRect(surface_, nullptr, 0); }
    void drawOne(std::size_t index) override {
        draw(calls_[index]);
        SDL_RenderFlush(renderer_);
    }
    std::vector<std::uint32_t> setPixels() override {
        std::vector<std::uint32_t> set;
        // One byte for the indexed format, four for ARGB8888. Only as many are copied into the
        // zeroed `value`, which is enough to tell zero from anything else; a drawn ARGB pixel has
        // alpha 255 and so is never zero.
        const int bytes = surface_->format->BytesPerPixel;
        for (int y = 0; y < surface_->h; ++y) {
            // Rows are `pitch` bytes apart, which may be more than the width needs, while the
            // reported index counts pixels by width: x = 5, y = 2 gives 2 · 640 + 5 = 1285.
            const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
            for (int x = 0; x < surface_->w; ++x) {
                Uint32 value = 0;
                std::memcpy(&value, row + x * bytes, static_cast<std::size_t>(bytes));
                if (value != 0) set.push_back(static_cast<std::uint32_t>(y * surface_->w + x));
            }
        }
        return set;
    }

private:
    void draw(const Call& c) {
        if (api_ == Api::gfx) {
            drawWithGfx(c);
        } else {
            drawPlain(c);
        }
    }
    void drawWithGfx(const Call& c) {
        // SDL2_gfx takes 16-bit coordinates. The calls of makeCalls stay between -400 and 1040, so
        // nothing is lost in the cast.
        const auto s = [](int value) { return static_cast<Sint16>(value); };
        switch (kind_) {
        case Kind::box: rectangleColor(renderer_, s(c.x1), s(c.y1), s(c.x2), s(c.y2), gfxColour_); break;
        case Kind::circle: circleColor(renderer_, s(c.x1), s(c.y1), s(c.x2), gfxColour_); break;
        case Kind::line:
        case Kind::clippedLine: lineColor(renderer_, s(c.x1), s(c.y1), s(c.x2), s(c.y2), gfxColour_); break;
        }
    }
    void drawPlain(const Call& c) {
        switch (kind_) {
        case Kind::box: {
            // The corners belong to the box but SDL wants a width and a height, hence the 1:
            // corners at x = 10 and x = 30 make a width of 21. The minimum and the absolute value
            // accept corners in either order.
            const SDL_Rect rect{std::min(c.x1, c.x2), std::min(c.y1, c.y2), std::abs(c.x2 - c.x1) + 1,
                                std::abs(c.y2 - c.y1) + 1};
            SDL_RenderDrawRect(renderer_, &rect);
            break;
        }
        case Kind::circle: drawCirclePoints(c.x1, c.y1, c.x2); break;
        case Kind::line:
        case Kind::clippedLine: SDL_RenderDrawLine(renderer_, c.x1, c.y1, c.x2, c.y2); break;
        }
    }
    // The midpoint circle's points, handed to SDL in one call.
    void drawCirclePoints(int cx, int cy, int radius) {
        points_.clear();
        // Walks one octant and mirrors it eight ways. Radius 10 starts with d = -9 and visits
        // (0,10), (1,10), (2,10), (3,10), (4,9), (5,9), (6,8) and (7,7), which makes 64 points.
        // Some coincide, as at x = 0, where the eight are only four places.
        for (int x = 0, y = radius, d = 1 - radius; x <= y; ++x) {
            const SDL_Point eight[] = {{cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y},
                                       {cx + y, cy + x}, {cx - y, cy + x}, {cx + y, cy - x}, {cx - y, cy - x}};
            points_.insert(points_.end(), std::begin(eight), std::end(eight));
            if (d >= 0) {
                // Uses y as it was for the points just added, so it has to come before the
                // decrement.
                d += 2 * (x - y) + 5;
                --y;
            } else {
                d += 2 * x + 3;
            }
        }
        SDL_RenderDrawPoints(renderer_, points_.data(), static_cast<int>(points_.size()));
    }

    Api api_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    Uint32 gfxColour_ = 0;
    Kind kind_ = Kind::box;
    std::vector<Call> calls_;
    // A member so that its storage is reused from circle to circle rather than allocated for each.
    std::vector<SDL_Point> points_;
};

} // namespace

std::unique_ptr<Contender> makeSdlGfx() { return std::make_unique<SdlContender>(Api::gfx, SDL_PIXELFORMAT_INDEX8); }
std::unique_ptr<Contender> makeSdlIndexed() {
    return std::make_unique<SdlContender>(Api::plain, SDL_PIXELFORMAT_INDEX8);
}
std::unique_ptr<Contender> makeSdlArgb() {
    return std::make_unique<SdlContender>(Api::plain, SDL_PIXELFORMAT_ARGB8888);
}

} // namespace trazolin::bench
