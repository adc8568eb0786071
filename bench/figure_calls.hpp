#pragma once
// The figures every contender draws: the same 1024 calls, at the animator's sizes, on a
// 640 × 480 surface.

#include <string>
#include <vector>

namespace trazolin::bench {

enum class Kind { box, circle, line, clippedLine };

// A box's corners, a line's ends, or a circle's centre (x1, y1) and radius (x2).
struct Call {
    int x1, y1, x2, y2;
};

struct Figure {
    std::string name;  // "box/10", "line/clipped"
    Kind kind;
    int size;  // a box's half side, a circle's radius; 0 for lines
    // Every call at the surface's centre, so that the rows it sets stay in the cache: what the
    // figure costs apart from waiting for rows.
    bool atOnePlace = false;
};

// Boxes and circles of 1, 10, 100 and 199, random lines inside and lines clipped at both ends;
// circles of 10 and 100 also all at one place.
std::vector<Figure> everyFigure();
// Boxes and circles that fit the surface; lines from a fixed random sequence.
std::vector<Call> makeCalls(const Figure& figure);

// The colour every contender draws in: light blue, number 9 of the 16-colour palette.
inline constexpr int drawingColour = 9;

} // namespace trazolin::bench
