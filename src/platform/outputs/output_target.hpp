#pragma once
// Where an output's bytes go, by one rule for every output of a run:
// - a new path or an existing regular file (symbolic links followed to the file they name, which
//   the link keeps naming) is written into an unnamed file beside it, put in place under its
//   name only when complete, with the permission bits of the file it replaces; a run that fails
//   or is killed leaves what was there. Where the file system has no unnamed files a hidden
//   ".NAME.tmp-PID-N" stands in, and a killed run leaves that one behind;
// - anything else (a device such as /dev/null, a FIFO, a socket, /dev/stdout, /dev/fd/N) and
//   "-", standard output, are written straight through from the run's start, never replaced or
//   removed; what went through cannot be taken back.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/options/usage_error.hpp"

namespace trazolin {

class OutputTarget {
public:
    enum class Content { text, binary };

    // Settles where `path` leads and checks, before anything runs, that it can be written there.
    // `option` names the option in messages. Throws UsageError for a path no output may take (""
    // or a binary output to a terminal), std::runtime_error ("OPTION PATH: cannot write it:
    // reason") for one that cannot be created.
    OutputTarget(std::string option, std::string path, Content content);
    // A staged file that was not committed is dropped.
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    const std::string& option() const { return option_; }
    const std::string& path() const { return path_; }
    // The option with its path, as messages name the file: "--png out.png".
    std::string named() const { return option_ + " " + path_; }
    bool straightThrough() const { return straight_; }
    // Whether both lead to one file. Character devices are never counted as one: any number of
    // outputs may go to /dev/null.
    bool sameFileAs(const OutputTarget& other) const;

    // Opens a straight-through target (a FIFO waits here for its reader); harmless otherwise.
    void open();
    // All of `size` bytes, or std::runtime_error naming the cause.
    void write(const void* data, std::size_t size);
    bool seekable() const { return !straight_; }
    // To `offset` bytes from the start; only where seekable.
    void seek(std::int64_t offset);
    // For libraries that write on their own, after open.
    int descriptor() const { return descriptor_; }

    // Puts a staged file in place under its name, or ends the writing straight through.
    // Throws std::runtime_error, the staged file dropped, when that cannot be done.
    void commit();
    // Drops a staged file; what went straight through stays.
    void discard();

private:
    void stage();
    [[noreturn]] void fail(int error);
    void closeDescriptor();

    std::string option_;
    std::string path_;         // as the user gave it
    std::string destination_;  // the file that takes the bytes, links followed
    bool straight_ = false;
    bool standardOutput_ = false;
    bool isCharacterDevice_ = false;
    bool exists_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    mode_t replacedMode_ = 0;

    int descriptor_ = -1;
    bool unnamed_ = false;       // an O_TMPFILE, linked in at commit
    std::string stagedPath_;     // a named stand-in, when unnamed files are not to be had
    bool done_ = false;
};

} // namespace trazolin
