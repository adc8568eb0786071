/*
 * Starts a binary as a child process with chosen descriptors, environment and user, feeds its
 * input, collects its output and reports how it ended. runMeasured goes in a fixed order: prepare,
 * fork, rearrange descriptors in the child, close the child's ends in the parent, write the input,
 * drain the outputs with poll, and collect the child with wait4. runTrazolin is the short form
 * over a default spec. waitForOpenFiles watches a running process through /proc, and suits a
 * whileInputOpen callback, which is given the child's process id.
 */
#include "process_runner.hpp"

#include <fcntl.h>
#include <grp.h>
#include <malloc.h>
#include <signal.h>
#include <poll.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace trazolin::test {

ProcessResult runTrazolin(const std::vector<std::string>& arguments, const std::string& input,
                          InputKind inputKind) {
    ProcessSpec spec;
    spec.arguments = arguments;
    spec.input = input;
    spec.inputKind = inputKind;
    // Only the ProcessResult part is returned: the signal and the peak memory are dropped, so a
    // killed child shows just as exit status -1.
    return runMeasured(spec);
}

namespace {

// The child's end of one standard output stream; -1 when it is to be closed. `parentEnd` is
// the end the test reads, -1 when there is none.
struct OutputEnds {
    int childEnd = -1;
    int parentEnd = -1;
};

// The caller owns both ends and closes them: the child's end right after the fork, the parent's
// once it has been read to its end.
OutputEnds openOutput(OutputKind kind) {
    if (kind == OutputKind::closed) return {};
    if (kind == OutputKind::terminal) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("pty");
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) throw std::runtime_error("pty");
        return {slave, master};
    }
    int ends[2];
    if (kind == OutputKind::socket) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("socketpair");
        return {ends[1], ends[0]};
    }
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    if (kind == OutputKind::readerGone) {
        // Closed before the child exists, so that not even its first write finds a reader.
        close(ends[0]);
        return {ends[1], -1};
    }
    return {ends[1], ends[0]};
}

// A negative `from` closes the standard descriptor, as the child would otherwise go on using the
// one it inherited from the test.
void placeInChild(int from, int standardFd) {
    if (from < 0) {
        close(standardFd);
    } else {
        dup2(from, standardFd);
    }
}

// Names are compared whole, up to the first '=': taking out HOME leaves HOMEPAGE in place. The
// entries are copied, so the test's own environment stays as it is.
std::vector<std::string> environmentWithout(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (std::find(names.begin(), names.end(), name) == names.end()) kept.push_back(variable);
    }
    return kept;
}

} // namespace

MeasuredResult runMeasured(const ProcessSpec& spec) {
    // Everything the child needs is made before the fork: it only rearranges descriptors.
    std::vector<std::string> environment = environmentWithout(spec.unsetVariables);
    // `envp` and `argv` hold pointers into `environment`, `binary` and `spec.arguments`, so none
    // of these may change before the execve. The null at the end of each tells execve where the
    // list stops.
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string binary = spec.binary.empty() ? TRAZOLIN_BINARY : spec.binary;
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& argument : spec.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int inPipe[2];
    if (pipe(inPipe) != 0) throw std::runtime_error("pipe");
    const OutputEnds out = openOutput(spec.outputKind);
    const OutputEnds err = openOutput(spec.errorKind);
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<int> handed;
    for (const HandedDescriptor& given : spec.handed) {
        handed.push_back(open(given.path.c_str(), given.flags | O_CLOEXEC, 0644));
        if (handed.back() < 0) throw std::runtime_error("cannot open " + given.path + " to hand it over");
    }

    // The child's peak resident memory counts the pages it shares with this process at the fork:
    // free heap is given back first, so that the figure is the program's own.
    malloc_trim(0);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        placeInChild(spec.inputKind == InputKind::pipe      ? inPipe[0]
                     : spec.inputKind == InputKind::devNull ? devNull
                                                            : -1,
                     STDIN_FILENO);
        placeInChild(out.childEnd, STDOUT_FILENO);
        placeInChild(err.childEnd, STDERR_FILENO);
        // The standard descriptors are copies by now, so the originals can go. A child that kept
        // the write end of its own input pipe would never see that input end. Numbers up to 2 are
        // spared, as they are the standard streams themselves, and -1 is passed over by the same
        // test.
        for (const int fd : {inPipe[0], inPipe[1], out.childEnd, out.parentEnd, err.childEnd, err.parentEnd}) {
            if (fd > STDERR_FILENO) close(fd);
        }
        // Open with close-on-exec in the parent; dup2 clears it on the copy the child keeps.
        for (std::size_t i = 0; i < handed.size(); ++i) {
            if (handed[i] == spec.handed[i].number) {
                // Already at the wanted number, where dup2 would do nothing and leave
                // close-on-exec set.
                fcntl(handed[i], F_SETFD, 0);
            } else {
                dup2(handed[i], spec.handed[i].number);
            }
        }
        // The setting is kept across execve, which lays out the new address space, so it has to be
        // made before.
        if (spec.fixedAddresses) personality(ADDR_NO_RANDOMIZE);
        if (spec.asNobody) {
            constexpr gid_t nogroup = 65534;
            constexpr uid_t nobody = 65534;
            // The user id goes last, because changing the groups needs the privileges that setuid
            // gives up. _exit is used so that exit handlers and buffered output copied from the
            // test do not run or appear twice.
            if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) _exit(126);
        }
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(devNull);
    for (const int fd : handed) close(fd);
    close(inPipe[0]);
    // As long as the parent held a write end open, reading the outputs would never come to an end
    // of file.
    for (const int fd : {out.childEnd, err.childEnd}) {
        if (fd >= 0) close(fd);
    }
    if (spec.inputKind == InputKind::pipe) {
        std::size_t written = 0;
        while (written < spec.input.size()) {
            // One write may take only part of the input, so the next goes on from `written`.
            const ssize_t n = write(inPipe[1], spec.input.data() + written, spec.input.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
    }
    if (spec.whileInputOpen) spec.whileInputOpen(child);
    close(inPipe[1]);

    MeasuredResult result;
    // fds[i] and sinks[i] belong together. A finished stream is therefore marked with descriptor
    // -1, which poll passes over, and not erased.
    std::vector<pollfd> fds;
    std::vector<std::string*> sinks;
    if (out.parentEnd >= 0) {
        fds.push_back({out.parentEnd, POLLIN, 0});
        sinks.push_back(&result.standardOutput);
    }
    if (err.parentEnd >= 0) {
        fds.push_back({err.parentEnd, POLLIN, 0});
        sinks.push_back(&result.standardError);
    }
    std::size_t openPipes = fds.size();
    int waitedMs = 0;
    bool killed = false;
    // Counts waiting time over both loops below and kills the child at the limit. A poll that
    // brings data adds nothing: with 60 seconds, the kill comes when the empty waits add up to
    // 60000 ms.
    auto timedOut = [&](int ms) {
        waitedMs += ms;
        if (waitedMs < spec.timeoutSeconds * 1000) return false;
        kill(child, SIGKILL);
        killed = true;
        return true;
    };
    while (openPipes > 0) {
        const int ready = poll(fds.data(), fds.size(), 1000);
        if (ready < 0) break;
        if (ready == 0 && timedOut(1000)) break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            // 0 is the end of a pipe or socket. A pseudo-terminal fails with EIO instead once the
            // child's side is closed, and that ends the stream in the same way.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openPipes;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    // A child with no pipe to read is waited for under the same time limit.
    int status = 0;
    rusage usage{};
    // wait4 gives the resource usage of this one child. With WNOHANG it returns 0 while the child
    // runs, and is asked again after 10 ms; after the kill it may block, since SIGKILL cannot be
    // ignored.
    while (wait4(child, &status, killed ? 0 : WNOHANG, &usage) == 0) {
        if (!timedOut(10)) usleep(10'000);
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.maxResidentKilobytes = usage.ru_maxrss;
    return result;
}

bool waitForOpenFiles(int pid, const std::string& directory, std::size_t count) {
    const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
    for (int tries = 0; tries < 1000; ++tries) {
        std::size_t open = 0;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(descriptors, ignored)) {
            const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
            // The kernel gives resolved absolute paths, so `directory` must be one too. The added
            // slash keeps /tmp/ab/x from counting for /tmp/a. A link that is gone by the time it
            // is read gives an empty path and does not count.
            open += target.rfind(directory + "/", 0) == 0;
        }
        if (open >= count) return true;
        usleep(10'000);
    }
    return false;
}

} // namespace trazolin::test
