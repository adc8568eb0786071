// The contenders that draw on our own surface: our figures, our rasterisers handed integer
// pixels, and the simple rasteriser.

#include <memory>

#include "contenders.hpp"
#include "runtime/figures.hpp"
#include "simple_rasteriser.hpp"

namespace trazolin::bench {
namespace {

// Indices run row by row from the surface's first pixel, so pixel (3, 2) has index 2 × width + 3.
// The scan gives them in ascending order, whatever order the figures were drawn in, so lists from
// different contenders can be compared directly.
std::vector<std::uint32_t> setPixelsOf(const DisplaySurface& surface) {
    std::vector<std::uint32_t> set;
    for (std::uint32_t i = 0; i < surface.pixels().size(); ++i) {
        if (surface.pixels()[i] != background) set.push_back(i);
    }
    return set;
}

// The four numbers of a Call as floats, in the same roles: for a circle x2 is the radius and y2
// goes unused.
struct RealCall {
    float x1, y1, x2, y2;
};

class Ours final : public Contender {
public:
    // Converts every call to floats ahead of time, so that drawAll spends nothing on it. The
    // surface keeps what was drawn before; clear() is a separate call.
    void prepare(Kind kind, const std::vector<Call>& calls) override {
        kind_ = kind;
        calls_.clear();
        for (const Call& c : calls) {
            calls_.push_back({static_cast<float>(c.x1), static_cast<float>(c.y1), static_cast<float>(c.x2),
                              static_cast<float>(c.y2)});
        }
    }
    void drawAll() override {
        for (const RealCall& call : calls_) draw(call);
    }
    void clear() override { surface_->clear(); }
    void drawOne(std::size_t index) override { draw(calls_[index]); }
    std::vector<std::uint32_t> setPixels() override { return setPixelsOf(*surface_); }

private:
    void draw(const RealCall& call) {
        figures_.setFirstPoint(call.x1, call.y1);
        if (kind_ == Kind::circle) {
            figures_.drawCircle(call.x2, drawingColour);
            return;
        }
        figures_.setSecondPoint(call.x2, call.y2);
        // Box and line differ only in the last argument: the two points are a box's opposite
        // corners or a line's ends. A clipped line goes in as a plain one, with no test of its
        // ends here.
        figures_.drawLine(drawingColour, solidStyle, kind_ == Kind::box ? boxOutline : plainLine);
    }

    std::unique_ptr<DisplaySurface> surface_ = std::make_unique<DisplaySurface>();
    // Bound to the surface, so it has to be declared after surface_: members are initialised in
    // declaration order.
    Figures figures_{*surface_};
    Kind kind_ = Kind::box;
    std::vector<RealCall> calls_;
};

// Our rasterisers handed integer pixels, each figure tested against the surface as ours tests it
// (a line that leaves it is clipped as ours is): ours less taking single-precision coordinates
// and rounding them exactly, the point slots and the last point. Every box and circle of the
// benchmark lies inside the surface, so none is clipped here; the pixel check would show one
// that was not drawn.
class OursFromPixels final : public Contender {
public:
    void prepare(Kind kind, const std::vector<Call>& calls) override {
        kind_ = kind;
        calls_ = calls;
    }
    void drawAll() override {
        for (const Call& call : calls_) draw(call);
    }
    void clear() override { surface_->clear(); }
    void drawOne(std::size_t index) override { draw(calls_[index]); }
    std::vector<std::uint32_t> setPixels() override { return setPixelsOf(*surface_); }

private:
    static bool inside(int x, int y) {
        // A negative coordinate becomes a huge unsigned number (-1 gives 4294967295), so one
        // comparison an axis covers both edges.
        return static_cast<unsigned>(x) < DisplaySurface::width && static_cast<unsigned>(y) < DisplaySurface::height;
    }
    // Narrowing keeps a coordinate only from -32768 to 32767; a line's ends must lie in that range
    // even when they are to be clipped, since clipSegment gets them already narrowed.
    static PixelPoint point(int x, int y) { return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; }
    void draw(const Call& c) {
        std::uint8_t* const pixels = surface_->row(0);
        // Means something for boxes and lines only: a circle's x2 is its radius, so its case makes
        // its own test.
        const bool endsInside = inside(c.x1, c.y1) && inside(c.x2, c.y2);
        switch (kind_) {
        case Kind::box:
            if (endsInside) Figures::fillBoxInside(pixels, c.x1, c.y1, c.x2, c.y2, drawingColour);
            break;
        case Kind::circle:
            // Opposite corners of the square round the circle: centre (100, 50) and radius 20 give
            // (80, 30) and (120, 70). With both on the surface, the whole circle is.
            if (inside(c.x1 - c.x2, c.y1 - c.x2) && inside(c.x1 + c.x2, c.y1 + c.x2)) {
                Figures::drawCircleInside(surface_->row(c.y1) + c.x1, c.x2, drawingColour);
            }
            break;
        case Kind::line:
        case Kind::clippedLine:
            if (endsInside) {
                Figures::rasteriseInside(pixels, point(c.x1, c.y1), point(c.x2, c.y2), drawingColour);
            } else if (const auto visible = clipSegment(point(c.x1, c.y1), point(c.x2, c.y2), surface_->viewport)) {
                // Reached only when clipSegment returned a visible part; otherwise the line draws
                // nothing.
                Figures::rasteriseInside(pixels, visible->first, visible->second, drawingColour);
            }
            break;
        }
    }

    std::unique_ptr<DisplaySurface> surface_ = std::make_unique<DisplaySurface>();
    Kind kind_ = Kind::box;
    std::vector<Call> calls_;
};

class Simple final : public Contender {
public:
    void prepare(Kind kind, const std::vector<Call>& calls) override {
        kind_ = kind;
        calls_ = calls;
    }
    void drawAll() override {
        for (const Call& call : calls_) draw(call);
    }
    void clear() override { surface_->clear(); }
    void drawOne(std::size_t index) override { draw(calls_[index]); }
    std::vector<std::uint32_t> setPixels() override { return setPixelsOf(*surface_); }

private:
    void draw(const Call& c) {
        switch (kind_) {
        case Kind::box: rasteriser_.box(c.x1, c.y1, c.x2, c.y2, drawingColour); break;
        case Kind::circle: rasteriser_.circle(c.x1, c.y1, c.x2, drawingColour); break;
        case Kind::line:
        case Kind::clippedLine: rasteriser_.line(c.x1, c.y1, c.x2, c.y2, drawingColour); break;
        }
    }

    std::unique_ptr<DisplaySurface> surface_ = std::make_unique<DisplaySurface>();
    // Takes the address of the first pixel, so surface_ must be declared, and so allocated, before
    // it.
    SimpleRasteriser rasteriser_{surface_->row(0)};
    Kind kind_ = Kind::box;
    std::vector<Call> calls_;
};

} // namespace

std::unique_ptr<Contender> makeOurs() { return std::make_unique<Ours>(); }
std::unique_ptr<Contender> makeOursFromPixels() { return std::make_unique<OursFromPixels>(); }
std::unique_ptr<Contender> makeSimpleRasteriser() { return std::make_unique<Simple>(); }

} // namespace trazolin::bench
