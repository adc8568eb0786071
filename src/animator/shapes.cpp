/*
 * Draws one step's figure: a square or circle that moves with the heading, or a scattered line or
 * circle at random coordinates. drawAndMove calls both routines, and shapeKind lets at most one of
 * them act. Moving belongs to the square and circle path, so x and y stand still in a scatter.
 */
#include "animator/shapes.hpp"

#include "runtime/numbers.hpp"

namespace trazolin {
namespace {

std::int16_t colourNumber(const PatternState& state) { return roundToInt16(exact(state.colour)); }

bool isHeading(const PatternState& state, char heading) { return state.heading == KeyString::character(heading); }

// The move that a heading makes; false for "n", which neither moves nor draws.
bool move(PatternState& state) {
    // Holding changes no coordinate but still returns true, so the shape is drawn again in place.
    if (isHeading(state, '5')) return true;
    if (isHeading(state, '6')) { state.x = toSingle(exact(state.x) + 1); return true; }
    if (isHeading(state, '4')) { state.x = toSingle(exact(state.x) - 1); return true; }
    if (isHeading(state, '2')) { state.y = toSingle(exact(state.y) + 1); return true; }
    if (isHeading(state, '8')) { state.y = toSingle(exact(state.y) - 1); return true; }
    return false;
}

} // namespace

void drawAndMove(PatternState& state, Runtime& runtime) {
    drawShape(state, runtime);
    drawScatter(state, runtime);
}

void drawShape(PatternState& state, Runtime& runtime) {
    if (state.shapeKind != 0 && state.shapeKind != 1) return;
    // The move comes first, so the figure appears at its new place: from x 320, heading 6 draws at
    // 321.
    if (!move(state)) return;
    Figures& figures = runtime.figures;
    const auto x = exact(state.x);
    const auto y = exact(state.y);
    if (state.shapeKind == 0) {
        // The size is half the side: x 320 and size 10 span 310 to 330.
        figures.setFirstPoint(toSingle(x - state.size), toSingle(y - state.size));
        figures.setSecondPoint(toSingle(x + state.size), toSingle(y + state.size));
        figures.drawLine(colourNumber(state), solidStyle, boxOutline);
    } else {
        figures.setFirstPoint(state.x, state.y);
        figures.drawCircle(state.size, colourNumber(state));
    }
}

void drawScatter(PatternState& state, Runtime& runtime) {
    if (state.shapeKind != 2) return;
    Figures& figures = runtime.figures;
    RandomSource& random = runtime.random;
    // Each point is set before the next coordinate is drawn: the draws keep their order.
    if (state.variant == 0) {
        // A draw of 0.5 gives x 315; the same draw gives y 240.
        const float x1 = toSingle(exact(random.next()) * 630);
        const float y1 = toSingle(exact(random.next()) * 480);
        figures.setFirstPoint(x1, y1);
        const float x2 = toSingle(exact(random.next()) * 630);
        const float y2 = toSingle(exact(random.next()) * 480);
        figures.setSecondPoint(x2, y2);
        figures.drawLine(colourNumber(state), solidStyle, plainLine);
    }
    if (state.variant == 1) {
        const float x = toSingle(exact(random.next()) * 630);
        const float y = toSingle(exact(random.next()) * 480);
        figures.setFirstPoint(x, y);
        // colourNumber draws nothing from the random source, so the order in which the two
        // arguments are evaluated cannot change the draws.
        figures.drawCircle(toSingle(exact(random.next()) * 100), colourNumber(state));
    }
}

} // namespace trazolin
