/*
 * Looks after descriptors 0, 1 and 2 and remembers which descriptors were open at the start.
 * guardStandardStreams has to run before the program opens anything, since descriptorOpenAtStart
 * answers from the bitset it fills. Input passes through a reader's buffer, refilled when it runs
 * empty; output goes through a loop of waiting and writing.
 */
#include "platform/process/standard_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>

#include "platform/process/interruptible_wait.hpp"

namespace trazolin {
namespace {

// The descriptors below this that were open when the program started; above it, whatever is
// open counts, since the program itself opens only few.
constexpr int descriptorsNoted = 1024;
std::bitset<descriptorsNoted> openAtStart;
bool noted = false;

} // namespace

void guardStandardStreams() {
    // Noted before the loop below opens /dev/null, which would otherwise count as given to the
    // program.
    for (int fd = 0; fd < descriptorsNoted; ++fd) openAtStart[fd] = fcntl(fd, F_GETFD) != -1;
    noted = true;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (!openAtStart[fd]) {
            const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            // open takes the lowest free descriptor, so it usually lands on fd itself, which must
            // then stay open.
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
}

bool descriptorOpenAtStart(int descriptor) {
    if (descriptor < 0) return false;
    // Before guardStandardStreams has run, and from 1024 up, only the present state decides.
    if (noted && descriptor < descriptorsNoted && !openAtStart[descriptor]) return false;
    return fcntl(descriptor, F_GETFD) != -1;
}

bool standardInputIsConsole() {
    struct stat status {};
    if (fstat(STDIN_FILENO, &status) != 0) return true;
    return !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

bool standardOutputIsConsole() { return isatty(STDOUT_FILENO) == 1; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int StandardInputReader::next() {
    while (position_ >= length_) {
        if (ended_) return -1;
        const ssize_t got = read(STDIN_FILENO, buffer_, sizeof buffer_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended_ = true;
            return -1;
        }
        length_ = static_cast<int>(got);
        position_ = 0;
    }
    // The buffer is unsigned, so a byte 0xFF comes out as 255 and not as the -1 of the end.
    return buffer_[position_++];
}

bool StandardInputReader::ready() {
    // The end counts as ready, since next() then answers -1 without blocking.
    if (position_ < length_ || ended_) return true;
    pollfd request{STDIN_FILENO, POLLIN, 0};
    return poll(&request, 1, 0) > 0;
}

void StandardInputReader::waitReady(int milliseconds) {
    // Bytes left in the buffer do not shorten this wait, so ask ready() first.
    pollfd request{STDIN_FILENO, POLLIN, 0};
    poll(&request, 1, milliseconds);
}

void writeStandardOutputBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        // A reader that stopped reading holds the program only until a signal comes.
        if (waitForDescriptor(STDOUT_FILENO, POLLOUT, -1) == WaitEnd::signalled) return;
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace trazolin
