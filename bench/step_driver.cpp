// Runs a number of held steps of one kind and nothing else, for an instruction count of a step
// under callgrind (bench/step_instructions.py): trazolin_step_driver KIND STEPS

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "held_pattern.hpp"

int main(int argc, char** argv) {
    using namespace trazolin::bench;
    if (argc != 3) {
        std::fprintf(stderr, "usage: trazolin_step_driver KIND STEPS\n");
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
