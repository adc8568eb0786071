#pragma once
// The contenders of the figure benchmark. Each draws the same calls in the same colour onto a
// 640 × 480 surface of its own; what it set can be read back for the pixel check.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "figure_calls.hpp"

namespace trazolin::bench {

class Contender {
public:
    virtual ~Contender() = default;
    // Takes the calls in the form the contender works from (singles for ours, integers else).
    virtual void prepare(Kind kind, const std::vector<Call>& calls) = 0;
    // Draws every prepared call, all of it done on return.
    virtual void drawAll() = 0;
    // For the pixel check: the background everywhere, one call drawn, the pixels it set as
    // y · 640 + x in increasing order.
    virtual void clear() = 0;
    virtual void drawOne(std::size_t index) = 0;
    virtual std::vector<std::uint32_t> setPixels() = 0;
};

struct ContenderMaker {
    std::string name;
    std::unique_ptr<Contender> (*make)();
};

std::unique_ptr<Contender> makeOurs();
std::unique_ptr<Contender> makeOursFromPixels();
std::unique_ptr<Contender> makeSimpleRasteriser();
std::unique_ptr<Contender> makeSdlGfx();
std::unique_ptr<Contender> makeSdlIndexed();
std::unique_ptr<Contender> makeSdlArgb();

} // namespace trazolin::bench
