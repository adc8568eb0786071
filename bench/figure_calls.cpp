/*
 * Names the figures to measure and turns each into 1024 concrete calls. makeCalls seeds its
 * generator afresh with the same number, so repeated calls for one figure give equal lists, and
 * pixels can be compared call by call. The pixel checks are kept under the figure's name, so names
 * must differ.
 */
#include "figure_calls.hpp"

#include <random>

namespace trazolin::bench {

std::vector<Figure> everyFigure() {
    std::vector<Figure> figures;
    for (const int size : {1, 10, 100, 199}) figures.push_back({"box/" + std::to_string(size), Kind::box, size});
    for (const int size : {1, 10, 100, 199}) {
        figures.push_back({"circle/" + std::to_string(size), Kind::circle, size});
    }
    for (const int size : {10, 100}) {
        figures.push_back({"circle/" + std::to_string(size) + "/at_one_place", Kind::circle, size, true});
    }
    figures.push_back({"line/random", Kind::line, 0});
    figures.push_back({"line/clipped", Kind::clippedLine, 0});
    return figures;
}

std::vector<Call> makeCalls(const Figure& figure) {
    std::mt19937 random(12345);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int size = figure.size;
    std::vector<Call> calls(1024);
    for (Call& call : calls) {
        switch (figure.kind) {
        case Kind::box:
        case Kind::circle: {
            // Size 199 gives x from 199 to 440, so x ± size stays within 0 to 639. Above 319 the
            // range would be empty, which the distribution does not allow.
            int x = uniform(size, 639 - size);
            // A size above 239 does not fit the height: such figures stay on the middle row.
            int y = size > 239 ? 240 : uniform(size, 479 - size);
            if (figure.atOnePlace) x = 320, y = 240;
            call = figure.kind == Kind::box ? Call{x - size, y - size, x + size, y + size} : Call{x, y, size, 0};
            break;
        }
        case Kind::line: call = {uniform(0, 639), uniform(0, 479), uniform(0, 639), uniform(0, 479)}; break;
        case Kind::clippedLine:
            // The ends lie beyond the left and right edges; y may be outside too, so a line can
            // miss the surface altogether.
            call = {uniform(-400, -1), uniform(-300, 779), uniform(640, 1040), uniform(-300, 779)};
            break;
        }
    }
    return calls;
}

} // namespace trazolin::bench
