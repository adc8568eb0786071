// The entry: options, then a host, then the run-time start-up and the animator.

#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "animator/step_loop.hpp"
#include "platform/common/options.hpp"
#include "platform/common/run_outputs.hpp"
#include "platform/common/standard_streams.hpp"
#include "platform/headless/headless_host.hpp"
#include "runtime/runtime.hpp"
#include "runtime/termination.hpp"
#if defined(TRAZOLIN_HAVE_DESKTOP) && __has_include("platform/sdl/desktop_host.hpp")
#define TRAZOLIN_DESKTOP_READY 1
#include "platform/sdl/desktop_host.hpp"
#endif

using namespace trazolin;

int main(int argc, char** argv) {
    // Writing to a closed standard output must never end the program or change its status.
    std::signal(SIGPIPE, SIG_IGN);
    guardStandardStreams();

    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.options) {
        if (!parsed.output.empty()) writeStandardOutputBytes(parsed.output);
        if (!parsed.error.empty()) std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return parsed.exitStatus;
    }
    const Options& options = *parsed.options;

    std::unique_ptr<RunOutputs> outputs;
    try {
        outputs = std::make_unique<RunOutputs>(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "trazolin: %s (see trazolin --help)\n", error.what());
        return exitUsageStatus;
    }

    std::unique_ptr<Host> host;
#ifdef TRAZOLIN_DESKTOP_READY
    if (!options.headless) host = makeDesktopHost(options, *outputs);
#endif
    if (!host) host = std::make_unique<HeadlessHost>(options, *outputs);

    RunSettings settings;
    settings.pace = options.pace;
    settings.stepLimit = options.steps;
    settings.keysFromStandardInput = !options.keysFile && !host->standardInputIsConsole();

    try {
        auto runtime = std::make_unique<Runtime>(*host, settings);
        PatternState state;
        const int status = runProgram(*runtime, [&] { runAnimator(state, *runtime); });
        // An output that could not be completed is a failure too, never reported as success.
        return status == exitNormal && outputs->failed() ? exitRuntimeError : status;
    } catch (const std::exception& error) {
        // What the run-time cannot report itself (a key file changed under the run, say) still
        // ends the program in order: the hosts give everything back as they are destroyed.
        std::fprintf(stderr, "trazolin: %s\n", error.what());
        return exitRuntimeError;
    }
}
