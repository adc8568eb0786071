#pragma once
// The process's standard streams as the run-time sees them.

#include <string_view>

namespace trazolin {

// Puts /dev/null on any standard stream that is closed, so that no file the program opens can
// take its place. A closed standard input then counts as the console, as it should. Called
// first thing: it also notes which descriptors the program was given.
void guardStandardStreams();
// Whether `descriptor` was open when the program started (and still is): one that the program
// opened itself, or the /dev/null put on a closed standard stream, was not given to it.
bool descriptorOpenAtStart(int descriptor);

// Redirected when it is a regular file, a pipe or a socket; a terminal, another character
// device (such as /dev/null) or a closed descriptor counts as the console.
bool standardInputIsConsole();
// The console when it is a terminal.
bool standardOutputIsConsole();
bool standardErrorIsTerminal();

// Reads standard input in blocks and hands it out a byte at a time.
class StandardInputReader {
public:
    // The next byte, or -1 at the end (or on an error). Blocks until a byte comes.
    int next();
    // Whether a byte is ready without blocking (buffered or readable now).
    bool ready();
    // Waits at most `milliseconds` for standard input to become readable.
    void waitReady(int milliseconds);

private:
    unsigned char buffer_[4096];
    int length_ = 0;
    int position_ = 0;
    bool ended_ = false;
};

// Writes every byte it can; a closed or broken standard output, or one whose reader stopped
// reading when a signal came, is silently given up on.
void writeStandardOutputBytes(std::string_view bytes);

} // namespace trazolin
