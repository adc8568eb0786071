#pragma once
// A key from the terminal on standard input, for the error prompt when no window is open: read
// raw and unechoed, with the terminal's own mode put back however the wait ends.

#include <termios.h>

namespace trazolin {

class TerminalKeyReader {
public:
    // Whether standard input is a terminal that this process may read (not a background job).
    static bool available();

    // Switches the terminal to raw, unechoed reading.
    TerminalKeyReader();
    // Puts the terminal's mode back, throwing away the rest of what the key sent.
    ~TerminalKeyReader();
    TerminalKeyReader(const TerminalKeyReader&) = delete;
    TerminalKeyReader& operator=(const TerminalKeyReader&) = delete;

    // Throws away every key typed so far.
    void discardTyped();
    // Waits at most `timeoutMilliseconds` for a key; true when one came or the input ended.
    bool waitForKey(int timeoutMilliseconds);

private:
    termios saved_{};
    bool changed_ = false;
};

} // namespace trazolin
