// Every way out of a run: the normal end, a run-time error with its report and prompt, the end
// of redirected standard input, and the order of the termination steps.

#include <gtest/gtest.h>

#include <memory>

#include "animator/step_loop.hpp"
#include "fake_host.hpp"
#include "runtime/runtime.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

using test::FakeHost;

// The members are destroyed in reverse order, so the runtime goes before the host it was built on.
// The runtime is made in a separate step so that a test can set the host's fields first.
struct Ending {
    FakeHost host;
    std::unique_ptr<Runtime> runtime;
    void make(RunSettings settings = {0, 0, false}) { runtime = std::make_unique<Runtime>(host, settings); }
};

TEST(Termination, NormalEndSilencesGivesTheDisplayBackAndExitsZero) {
    Ending ending;
    ending.make();
    setScreenMode(*ending.runtime, 12);
    requestTone(*ending.runtime, 440, 5.0f);
    // The tone is taken at tick 1 and has 165 ticks to sound, so at tick 10 it is still far from
    // its own end at tick 166.
    ending.runtime->waitUntil(toneTickTime(0, 10));  // the tone sounds
    const int status = runProgram(*ending.runtime, [] { endProgram(); });
    EXPECT_EQ(status, exitNormal);
    EXPECT_TRUE(ending.host.standardOutput.empty());
    // The host could answer a prompt here and both streams are consoles, so the zero shows that a
    // normal end does not ask.
    EXPECT_EQ(ending.host.promptKeyWaits, 0);
    EXPECT_EQ(ending.host.displaysGivenBack, 1);
    EXPECT_EQ(ending.host.systemStateRestores, 1);
    ASSERT_FALSE(ending.host.speakerEvents.empty());
    // The silence carries the time of the end itself, tick 10, which tells it apart from the tone
    // running out.
    EXPECT_EQ(ending.host.speakerEvents.back(), test::SpeakerEvent::silence(toneTickTime(0, 10)));
    EXPECT_FALSE(ending.runtime->tones.running());
}

TEST(Termination, RuntimeErrorReportIsExactAndExitsOne) {
    Ending ending;
    // With no one to answer, the prompt is left out, so the whole output can be compared with the
    // report alone.
    ending.host.promptAnswerable = false;
    ending.make();
    CodeLocation where;
    const int status = runProgram(*ending.runtime, [&] {
        // One captured place serves both the expected address and the raised error. Two separate
        // calls to current() would name different places.
        const auto site = std::source_location::current();
        where = codeLocation(site);
        raiseRuntimeError(5, site);
    });
    EXPECT_EQ(status, exitRuntimeError);
    // Four hex digits, a colon, four hex digits and the terminating null fill the ten characters
    // exactly.
    char location[10];
    std::snprintf(location, sizeof location, "%04X:%04X", where.segment, where.offset);
    EXPECT_EQ(ending.host.standardOutput,
              std::string("\r\nAppel de fonction interdit dans module TRAZOLIN \xC3\xA0 l'adresse ") + location +
                  "\r\n");
}

TEST(Termination, PromptOnlyWhenBothStreamsAreTheConsole) {
    struct Case {
        bool inputConsole, outputConsole, prompted;
    };
    // All four combinations run, each with a fresh host and runtime, so that no count or output
    // carries over from the case before.
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false},
                         Case{false, false, false}}) {
        Ending ending;
        ending.host.inputIsConsole = c.inputConsole;
        ending.host.outputIsConsole = c.outputConsole;
        ending.make();
        runProgram(*ending.runtime, [] { raiseRuntimeError(5); });
        EXPECT_EQ(ending.host.promptKeyWaits, c.prompted ? 1 : 0);
        // A hex escape takes in every hex digit that follows it; the m after \xA8 is not one, so
        // the two bytes of the accented letter end where they should.
        const std::string prompt = "\r\nAppuyez sur une touche pour retourner au syst\xC3\xA8me";
        const std::string& out = ending.host.standardOutput;
        EXPECT_EQ(out.find(prompt) != std::string::npos, c.prompted);
        if (c.prompted) {
            // The prompt has to be the last thing written, followed only by the line end, hence
            // the 2 in the offset.
            EXPECT_EQ(out.substr(out.size() - prompt.size() - 2), prompt + "\r\n");
        }
        EXPECT_EQ(ending.host.displaysGivenBack, 1);
    }
}

TEST(Termination, NoDisplayRaisesError5) {
    Ending ending;
    // Any text here makes takeDisplay refuse; the run must then end through the same report as any
    // other error 5.
    ending.host.displayRefusal = "no video driver";
    ending.host.promptAnswerable = false;
    ending.make();
    PatternState state;
    const int status = runProgram(*ending.runtime, [&] { runAnimator(state, *ending.runtime); });
    EXPECT_EQ(status, exitRuntimeError);
    // The error's place lies inside the animator's run, so only the message is looked for, not the
    // full report with its address.
    EXPECT_NE(ending.host.standardOutput.find("Appel de fonction interdit"), std::string::npos);
}

TEST(Termination, EndOfRedirectedInputEndsInsideThePoll) {
    Ending ending;
    ending.host.inputIsConsole = false;
    // Each poll takes one byte, so two bytes feed two steps and the next read gives -1.
    ending.host.standardInput = "66";
    ending.make({0, 0, true});
    PatternState state;
    const int status = runProgram(*ending.runtime, [&] { runAnimator(state, *ending.runtime); });
    EXPECT_EQ(status, exitNormal);
    EXPECT_EQ(ending.runtime->stepsRun(), 2);  // the third poll found the end
    EXPECT_EQ(state.x, 322.0f);
    EXPECT_TRUE(ending.host.standardOutput.empty());
    ASSERT_TRUE(ending.host.ended);
    // The host must be told the same count as stepsRun() gives: the poll that met the end adds no
    // step.
    EXPECT_EQ(ending.host.ended->second, 2);
}

TEST(Termination, StepLimitEndsAfterTheStepAtItsPace) {
    Ending ending;
    ending.make({500, 7, false});
    PatternState state;
    EXPECT_EQ(runProgram(*ending.runtime, [&] { runAnimator(state, *ending.runtime); }), exitNormal);
    EXPECT_EQ(ending.runtime->stepsRun(), 7);
    ASSERT_TRUE(ending.host.ended);
    // At 500 steps a second the seventh step's period ends at 14,000,000 ns. An end at 12,000,000
    // ns would mean that the last step's wait was skipped.
    EXPECT_EQ(ending.host.ended->first, 7 * 2'000'000);  // 2 ms a step
}

} // namespace
} // namespace trazolin
