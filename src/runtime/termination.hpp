#pragma once
// The program's ends: endProgram and raiseRuntimeError never return. They unwind to the run's
// entry, which writes the report and runs the one termination sequence on every way out.

#include <cstdint>
#include <string>

#include "runtime/library_fallbacks.hpp"

namespace trazolin {

class Runtime;

// A stable name for a call site, printed as four and four uppercase hex digits.
struct CodeLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend bool operator==(CodeLocation, CodeLocation) = default;
};
CodeLocation codeLocation(const SourceLocation& where);

// Thrown by raiseRuntimeError, caught by runProgram.
struct RuntimeErrorRaised {
    std::uint16_t code;
    CodeLocation location;
};
// Thrown by endProgram, caught by runProgram.
struct ProgramEnded {};

[[noreturn]] void raiseRuntimeError(std::uint16_t code,
                                    SourceLocation where = SourceLocation::current());
[[noreturn]] void endProgram();

inline constexpr char moduleName[] = "TRAZOLIN";

// The report for a code, as the PC character set has it: CR LF, the message, the location, CR LF.
std::string errorReport(std::uint16_t code, CodeLocation location);

enum ExitStatus : int { exitNormal = 0, exitRuntimeError = 1, exitUsage = 2 };

// Runs `body` and then, however it ended, the termination sequence; gives the exit status.
template <typename Body>
int runProgram(Runtime& runtime, Body&& body);

// Writes the report of a raised error to standard output.
void reportRuntimeError(Runtime& runtime, const RuntimeErrorRaised& error);
// The termination sequence for `errorCode` (0 for the normal end); gives the exit status. The
// run's own orderly end, nothing to do with std::terminate.
int terminate(Runtime& runtime, std::uint16_t errorCode);

template <typename Body>
int runProgram(Runtime& runtime, Body&& body) {
    try {
        body();
    } catch (const ProgramEnded&) {
        return terminate(runtime, 0);
    } catch (const RuntimeErrorRaised& error) {
        reportRuntimeError(runtime, error);
        return terminate(runtime, error.code);
    }
    return terminate(runtime, 0);
}

} // namespace trazolin
