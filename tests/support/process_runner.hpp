#pragma once
// Runs the real trazolin binary for end-to-end tests: arguments, standard input, and what it
// wrote and how it ended.

#include <functional>
#include <string>
#include <vector>

namespace trazolin::test {

struct ProcessResult {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string standardOutput;
    std::string standardError;
};

enum class InputKind { pipe, devNull, closed };

// Runs TRAZOLIN_BINARY with `arguments`; `input` is fed through a pipe (closed after it).
ProcessResult runTrazolin(const std::vector<std::string>& arguments, const std::string& input = "",
                          InputKind inputKind = InputKind::devNull);


// Where a standard output stream of the child goes: a pipe read by the test, nowhere (closed),
// a pipe whose reader is already gone, so that every write to it fails with EPIPE, a
// pseudo-terminal whose output the test reads, or a connected socket the test reads.
enum class OutputKind { pipe, closed, readerGone, terminal, socket };

// A descriptor the child is given beyond the standard three, as a shell's `3<file` gives it:
// `path` opened with `flags` by the test, then placed at `number` in the child.
struct HandedDescriptor {
    int number;
    std::string path;
    int flags;
};

struct ProcessSpec {
    std::vector<std::string> arguments;
    InputKind inputKind = InputKind::devNull;
    std::string input;  // for InputKind::pipe
    OutputKind outputKind = OutputKind::pipe;
    OutputKind errorKind = OutputKind::pipe;
    std::vector<std::string> unsetVariables;  // taken out of the child's environment
    // Runs once the child (whose process id it is given) has started, before its piped input is
    // closed: the child, blocked on its next byte of input, can be made to wait while the test
    // changes its world. Without piped input it runs all the same, once the child started.
    std::function<void(int)> whileInputOpen;
    // Placed after the standard streams, so that one of them can be replaced too.
    std::vector<HandedDescriptor> handed;
    int timeoutSeconds = 60;  // then the child is killed, so that a hang fails its test
    // Another copy of the binary (one that an unprivileged user may run), and whether the child
    // runs as the user nobody (only when the test runs as root).
    std::string binary;
    bool asNobody = false;
    // Address-space randomisation off: the libraries then land where they did before and two
    // runs' peak resident memory compares to the page (with it on, it varies by some 400 KB).
    bool fixedAddresses = false;
};

struct MeasuredResult : ProcessResult {
    int signal = 0;                    // the signal that ended the child, 0 when it exited
    long maxResidentKilobytes = 0;     // the child's peak resident memory (ru_maxrss)
};

// Runs TRAZOLIN_BINARY as `spec` says and measures it.
MeasuredResult runMeasured(const ProcessSpec& spec);

// Whether process `pid` comes, within ten seconds, to hold `count` files open in `directory`,
// named or not (a file staged for an output has no name until it is complete).
bool waitForOpenFiles(int pid, const std::string& directory, std::size_t count);

} // namespace trazolin::test
