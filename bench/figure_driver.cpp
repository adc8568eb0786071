// Draws one figure's 1024 calls a number of times with one contender and nothing else, for an
// instruction count of a call under callgrind (bench/call_instructions.py):
// trazolin_figure_driver CONTENDER FIGURE ROUNDS, or trazolin_figure_driver --figures and
// --contenders for the names it knows, one a line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contenders.hpp"
#include "figure_calls.hpp"

namespace {

using namespace trazolin::bench;

const ContenderMaker contenders[] = {
    {"ours", makeOurs}, {"ours_pixels", makeOursFromPixels}, {"simple", makeSimpleRasteriser}};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--figures") == 0) {
        for (const Figure& figure : everyFigure()) std::printf("%s\n", figure.name.c_str());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--contenders") == 0) {
        for (const ContenderMaker& maker : contenders) std::printf("%s\n", maker.name.c_str());
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: trazolin_figure_driver CONTENDER FIGURE ROUNDS | --figures | --contenders\n");
        return 2;
    }
    for (const ContenderMaker& maker : contenders) {
        if (maker.name != argv[1]) continue;
        for (const Figure& figure : everyFigure()) {
            if (figure.name != argv[2]) continue;
            const auto contender = maker.make();
            contender->prepare(figure.kind, makeCalls(figure));
            for (long round = std::atol(argv[3]); round > 0; --round) contender->drawAll();
            return 0;
        }
        std::fprintf(stderr, "trazolin_figure_driver: no figure %s\n", argv[2]);
        return 2;
    }
    std::fprintf(stderr, "trazolin_figure_driver: no contender %s\n", argv[1]);
    return 2;
}
