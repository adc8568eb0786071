#include "platform/process/terminal_key_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace trazolin {

bool TerminalKeyReader::available() {
    return isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

TerminalKeyReader::TerminalKeyReader() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    // No line editing, no echo, and Ctrl+C or Ctrl+Z are keys like any other.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    changed_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

TerminalKeyReader::~TerminalKeyReader() {
    if (changed_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
}

void TerminalKeyReader::discardTyped() { tcflush(STDIN_FILENO, TCIFLUSH); }

bool TerminalKeyReader::waitForKey(int timeoutMilliseconds) {
    pollfd request{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&request, 1, timeoutMilliseconds);
    if (ready < 0) return errno != EINTR;  // a terminal that cannot be read will never answer
    if (ready == 0) return false;
    // Keys such as the arrows send several bytes: take what is there; the rest goes at the end.
    char bytes[16];
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    return true;  // a key, or the end of the terminal's input
}

} // namespace trazolin
