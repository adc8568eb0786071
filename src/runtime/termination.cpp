#include "runtime/termination.hpp"

#include <cstdio>
#include <string_view>

#include "runtime/code_page.hpp"
#include "runtime/hex.hpp"
#include "runtime/messages.hpp"
#include "runtime/runtime.hpp"

namespace trazolin {
namespace {

std::string_view baseName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}


} // namespace

CodeLocation codeLocation(const SourceLocation& where) {
    // The segment names the source file (FNV-1a of its name, folded to 16 bits), the offset its
    // line: stable from run to run and build to build, distinct for each call site.
    std::uint32_t hash = 2166136261u;
    for (const char c : baseName(where.file_name())) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    }
    return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
            static_cast<std::uint16_t>(where.line())};
}

void raiseRuntimeError(std::uint16_t code, SourceLocation where) {
    throw RuntimeErrorRaised{code, codeLocation(where)};
}

void endProgram() { throw ProgramEnded{}; }

std::string errorReport(std::uint16_t code, CodeLocation location) {
    std::string report = "\r\n";
    report += messageForCode(code);
    report += *findMessage(messageId::in);
    report += *findMessage(messageId::module);
    report += moduleName;
    report += *findMessage(messageId::atAddress);
    appendHex(report, location.segment, 4);
    report += ':';
    appendHex(report, location.offset, 4);
    report += "\r\n";
    return report;
}

void reportRuntimeError(Runtime& runtime, const RuntimeErrorRaised& error) {
    runtime.host.writeStandardOutput(cp437ToUtf8(errorReport(error.code, error.location)));
}

int terminate(Runtime& runtime, std::uint16_t errorCode) {
    stopTones(runtime);  // the shutdown action of the tone service
    if (errorCode != 0 && !runtime.inputRedirected && !runtime.outputRedirected &&
        runtime.host.canAnswerPrompt()) {
        runtime.host.writeStandardOutput("\r\n" + cp437ToUtf8(*findMessage(messageId::pressAKey)));
        runtime.host.waitForPromptKey();
        runtime.host.writeStandardOutput("\r\n");
    }
    runtime.host.giveBackDisplay();
    runtime.host.restoreSystemState();
    runtime.host.runEnded(runtime.now(), runtime.stepsPolled());
    // A failure is never reported as success: any run-time error report ends with status 1.
    return errorCode == 0 ? exitNormal : exitRuntimeError;
}

} // namespace trazolin
