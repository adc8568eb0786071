// The figures in pixels set a second, side by side with SDL2_gfx drawing the same calls onto an
// 8-bit software surface, and with a store floor that writes the very same pixel addresses.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL2_gfxPrimitives.h>

#include <memory>
#include <random>
#include <vector>

#include "runtime/figures.hpp"

namespace trazolin {
namespace {

enum class Kind { box, circle, line, clippedLine };

struct Call {
    int x1, y1, x2, y2;  // a box's corners, a line's ends, a circle's centre and radius in x2
};

// The same calls for every contender: figures that fit the screen, at the animator's sizes.
std::vector<Call> makeCalls(Kind kind, int size) {
    std::mt19937 random(12345);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<Call> calls(1024);
    for (Call& call : calls) {
        switch (kind) {
        case Kind::box:
        case Kind::circle: {
            const int x = uniform(size, 639 - size);
            const int y = uniform(size > 239 ? 240 : size, size > 239 ? 240 : 479 - size);
            call = kind == Kind::box ? Call{x - size, y - size, x + size, y + size} : Call{x, y, size, 0};
            break;
        }
        case Kind::line: call = {uniform(0, 639), uniform(0, 479), uniform(0, 639), uniform(0, 479)}; break;
        case Kind::clippedLine:
            call = {uniform(-400, -1), uniform(-300, 779), uniform(640, 1040), uniform(-300, 779)};
            break;
        }
    }
    return calls;
}

void drawOurs(Figures& figures, Kind kind, const Call& call) {
    figures.setFirstPoint(static_cast<float>(call.x1), static_cast<float>(call.y1));
    if (kind == Kind::circle) {
        figures.drawCircle(static_cast<float>(call.x2), 9);
        return;
    }
    figures.setSecondPoint(static_cast<float>(call.x2), static_cast<float>(call.y2));
    figures.drawLine(9, 0xFFFF, kind == Kind::box ? 1 : 0);
}

// The pixel addresses each call sets, found by our own rasteriser on a cleared surface.
std::vector<std::vector<std::uint32_t>> pixelAddresses(Kind kind, const std::vector<Call>& calls) {
    auto surface = std::make_unique<DisplaySurface>();
    Figures figures(*surface);
    std::vector<std::vector<std::uint32_t>> addresses;
    for (const Call& call : calls) {
        surface->clear();
        drawOurs(figures, kind, call);
        std::vector<std::uint32_t>& set = addresses.emplace_back();
        for (std::uint32_t i = 0; i < surface->pixels().size(); ++i) {
            if (surface->pixels()[i] != 0) set.push_back(i);
        }
    }
    return addresses;
}

std::int64_t totalPixels(const std::vector<std::vector<std::uint32_t>>& addresses) {
    std::int64_t total = 0;
    for (const auto& set : addresses) total += static_cast<std::int64_t>(set.size());
    return total;
}

void ours(benchmark::State& state, Kind kind, int size) {
    const auto calls = makeCalls(kind, size);
    const std::int64_t pixels = totalPixels(pixelAddresses(kind, calls));
    auto surface = std::make_unique<DisplaySurface>();
    Figures figures(*surface);
    for (auto _ : state) {
        for (const Call& call : calls) drawOurs(figures, kind, call);
        benchmark::DoNotOptimize(surface->pixels().data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

void storeFloor(benchmark::State& state, Kind kind, int size) {
    const auto addresses = pixelAddresses(kind, makeCalls(kind, size));
    std::vector<std::uint32_t> flat;
    for (const auto& set : addresses) flat.insert(flat.end(), set.begin(), set.end());
    auto surface = std::make_unique<DisplaySurface>();
    std::uint8_t* pixels = surface->row(0);
    for (auto _ : state) {
        for (const std::uint32_t address : flat) pixels[address] = 9;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(flat.size()));
}

void sdlGfx(benchmark::State& state, Kind kind, int size) {
    const auto calls = makeCalls(kind, size);
    const std::int64_t pixels = totalPixels(pixelAddresses(kind, calls));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    const Uint32 colour = 0xFFFF5555;
    for (auto _ : state) {
        for (const Call& c : calls) {
            switch (kind) {
            case Kind::box: rectangleColor(renderer, c.x1, c.y1, c.x2, c.y2, colour); break;
            case Kind::circle: circleColor(renderer, c.x1, c.y1, c.x2, colour); break;
            case Kind::line:
            case Kind::clippedLine: lineColor(renderer, c.x1, c.y1, c.x2, c.y2, colour); break;
            }
        }
        benchmark::DoNotOptimize(surface->pixels);
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void registerAll() {
    struct Figure {
        const char* name;
        Kind kind;
        int size;
    };
    const Figure figures[] = {
        {"box/1", Kind::box, 1},           {"box/10", Kind::box, 10},
        {"box/100", Kind::box, 100},       {"box/199", Kind::box, 199},
        {"circle/1", Kind::circle, 1},     {"circle/10", Kind::circle, 10},
        {"circle/100", Kind::circle, 100}, {"circle/199", Kind::circle, 199},
        {"line/random", Kind::line, 0},    {"line/clipped", Kind::clippedLine, 0},
    };
    for (const Figure& f : figures) {
        benchmark::RegisterBenchmark((std::string("ours/") + f.name).c_str(), ours, f.kind, f.size);
        benchmark::RegisterBenchmark((std::string("sdl2_gfx/") + f.name).c_str(), sdlGfx, f.kind, f.size);
        benchmark::RegisterBenchmark((std::string("store_floor/") + f.name).c_str(), storeFloor, f.kind, f.size);
    }
}

const int registered = (registerAll(), 0);

} // namespace
} // namespace trazolin
