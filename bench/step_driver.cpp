// Runs a number of held steps of one kind and nothing else, for an instruction count of a step
// under callgrind (bench/step_instructions.py): trazolin_step_driver KIND STEPS, or
// trazolin_step_driver --kinds for the kinds it knows, one a line.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "held_pattern.hpp"

int main(int argc, char** argv) {
    using namespace trazolin::bench;
    if (argc == 2 && std::strcmp(argv[1], "--kinds") == 0) {
        for (const PatternKind& kind : measuredKinds) std::printf("%s\n", kind.name);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: trazolin_step_driver KIND STEPS | --kinds\n");
        return 2;
    }
    for (const PatternKind& kind : measuredKinds) {
        if (std::strcmp(kind.name, argv[1]) != 0) continue;
        HeldPatternRun run(kind);
        for (long step = std::atol(argv[2]); step > 0; --step) run.step();
        return run.surface().pixels()[0] == 255;  // keeps the drawing from being left out
    }
    std::fprintf(stderr, "trazolin_step_driver: no kind %s\n", argv[1]);
    return 2;
}
