/*
 * Starts the binary as a child process with redirected standard streams, feeds it its input,
 * gathers both outputs until they close, and reaps it for its exit status, all within one blocking
 * call. Two helpers make a temporary directory and list a directory's names, so that a test can
 * compare the files a run leaves.
 */
#include "process_runner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace trazolin::test {

ProcessResult runTrazolin(const std::vector<std::string>& arguments, const std::string& input,
                          InputKind inputKind) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        if (inputKind == InputKind::pipe) {
            dup2(inPipe[0], STDIN_FILENO);
        } else if (inputKind == InputKind::devNull) {
            const int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, STDIN_FILENO);
        } else {
            // Descriptor 0 is left unopened here, so a read from it fails, whereas /dev/null gives
            // an immediate end of file.
            close(STDIN_FILENO);
        }
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        // The copies on descriptors 0 to 2 are enough. A child that kept inPipe[1] would hold its
        // own input open and never read an end of file.
        for (const int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        std::vector<char*> argv{const_cast<char*>(TRAZOLIN_BINARY)};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(TRAZOLIN_BINARY, argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent, and the caller sees status 127.
        _exit(127);
    }
    // The parent must drop the child's ends: while it held a write end itself, the reads below
    // would never reach end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (inputKind == InputKind::pipe) {
        std::size_t written = 0;
        while (written < input.size()) {
            const ssize_t n = write(inPipe[1], input.data() + written, input.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
    }
    close(inPipe[1]);

    ProcessResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.standardOutput, &result.standardError};
    int open = 2;
    // A run that hangs is ended after a minute, so that a fault fails its test instead.
    int waitedMs = 0;
    while (open > 0) {
        const int ready = poll(fds, 2, 1000);
        if (ready < 0) break;
        // Only polls that time out add to waitedMs, and output does not reset it, so the limit is
        // sixty silent seconds summed over the run.
        if (ready == 0 && (waitedMs += 1000) >= 60000) {
            kill(child, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll ignores a negative descriptor and gives it revents 0, so a stream that has
            // ended is passed over while the other is still read.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal, the SIGKILL above included, has no exit code and is reported as
    // -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string makeTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trazolin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    return pattern;
}

std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so the names are sorted to make them comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace trazolin::test
