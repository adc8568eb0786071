// The entry: options, then a host wrapped in the recorder, then the run-time start-up and the
// animator.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "animator/animator_replay.hpp"
#include "animator/step_loop.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/options/options.hpp"
#include "platform/options/seed_choice.hpp"
#include "platform/outputs/recorder_for_options.hpp"
#include "platform/process/desktop_loader.hpp"
#include "platform/process/signals.hpp"
#include "platform/process/start_failure.hpp"
#include "platform/process/standard_streams.hpp"
#include "runtime/runtime.hpp"
#include "runtime/termination.hpp"

using namespace trazolin;

namespace {

std::unique_ptr<Host> makeHost(const Options& options) {
#ifdef TRAZOLIN_HAVE_DESKTOP
    if (!options.headless) return loadDesktopHost(options);
#endif
    return std::make_unique<HeadlessHost>();
}

} // namespace

int main(int argc, char** argv) {
    // First, so that the descriptors the program was given are noted before it opens any.
    guardStandardStreams();
    // Writing to a closed standard output must never end the program or change its status.
    std::signal(SIGPIPE, SIG_IGN);

    const ParsedCommandLine parsed = parseCommandLine(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    if (!parsed.options) {
        if (!parsed.output.empty()) writeStandardOutputBytes(parsed.output);
        if (!parsed.error.empty()) std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return parsed.exitStatus;
    }
    const Options& options = *parsed.options;

    RunSettings settings;
    settings.pace = options.pace;
    settings.stepLimit = options.steps;
    settings.tonesAtStart = options.tones;

    std::unique_ptr<Host> host;
    std::unique_ptr<Recorder> recorder;
    try {
        // A window named by the command line that does not exist is refused here, before anything runs.
        host = makeHost(options);
        // A recording draws its frames from a replay of the run with the same settings, as they
        // stand when the run starts (its seed is chosen below).
        recorder = makeRecorder(*host, options, [&settings] { return makeAnimatorReplay(settings); });
    } catch (const StartFailure& error) {
        // Nothing the command line could mend: no usage to point to.
        std::fprintf(stderr, "trazolin: %s\n", error.what());
        host.reset();
        endBySignalThatCame();
        return exitRuntimeError;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "trazolin: %s (see trazolin --help)\n", error.what());
        // A signal that cut the reading of the inputs short ends the program by it.
        host.reset();
        endBySignalThatCame();
        return exitUsageStatus;
    }
    settings.seed = chooseSeed(options, recorder->scriptSeed());

    // Another program's window is not ours to take keys for, nor is its standard input.
    settings.keysFromStandardInput =
        !options.keysFile && !options.drawsInAnotherWindow() && !recorder->standardInputIsConsole();

    int status = exitRuntimeError;
    try {
        auto runtime = std::make_unique<Runtime>(*recorder, settings);
        PatternState state;
        status = runProgram(*runtime, [&] { runAnimator(state, *runtime); });
        // An output that could not be completed, or a display lost, is a failure too, never
        // reported as success.
        if (status == exitNormal && recorder->endedInFailure()) status = exitRuntimeError;
    } catch (const std::exception& error) {
        // What the run-time cannot report itself still ends the program in order: the hosts
        // give everything back as they are destroyed.
        std::fprintf(stderr, "trazolin: %s\n", error.what());
    }
    recorder.reset();
    host.reset();
    // Everything given back; a run cut short by a signal now ends the process by it.
    endBySignalThatCame();
    return status;
}
