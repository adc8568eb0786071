#pragma once
// Where an output's bytes go, by one rule for every output of a run:
// - a new path or an existing regular file (symbolic links followed by the kernel, under its
//   own protections, to the file they name, which the link keeps naming) is written into a
//   staged file beside it (staged_file.hpp), put in place under its name only when complete;
//   a run that fails or is killed leaves what was there. A file this user could not open for
//   writing is refused, as cp refuses it (root may replace any);
// - a descriptor the program was given (standard output as "-", /dev/stdout, /dev/fd/N ...) is
//   written through as it was given, and must be open for writing;
// - anything else (a device such as /dev/null, a FIFO, another process's /proc/PID/fd/N) is
//   opened by its name and written straight through. A FIFO waits for its reader before the run (a signal ends the wait).
// What goes straight through is never replaced or removed and cannot be taken back; a reader
// that stops reading holds the writes only until a signal comes.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/options/usage_error.hpp"
#include "platform/outputs/staged_file.hpp"

namespace trazolin {

class OutputTarget {
public:
    enum class Content { text, binary };

    // Settles where `path` leads and checks, before anything runs, that it can be written there.
    // `option` names the option in messages. Throws UsageError for a path no output may take
    // ("", a binary output to a terminal, a descriptor that is not open for writing),
    // StartFailure for a file this user may not write, and std::runtime_error ("OPTION PATH:
    // cannot write it: reason") for one that cannot be created.
    OutputTarget(std::string option, std::string path, Content content);
    // A staged file that was not committed is dropped.
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    const std::string& option() const { return option_; }
    const std::string& path() const { return path_; }
    // The option with its path, as messages name the file: "--png out.png".
    std::string named() const { return option_ + " " + path_; }
    bool straightThrough() const { return !staged_; }
    // Whether both lead to one file. Character devices are never counted as one: any number of
    // outputs may go to /dev/null.
    bool sameFileAs(const OutputTarget& other) const;

    // Opens a straight-through target; a FIFO waits here for its reader, until a signal comes
    // (StartFailure). Harmless when open already, and for a staged file.
    void open();
    // All of `size` bytes, or std::runtime_error naming the cause.
    void write(const void* data, std::size_t size);
    bool seekable() const { return staged_.has_value(); }
    // To `offset` bytes from the start; only where seekable.
    void seek(std::int64_t offset);
    // For libraries that write on their own, after open.
    int descriptor() const { return staged_ ? staged_->descriptor() : descriptor_; }

    // Puts a staged file in place under its name, or ends the writing straight through.
    // Throws std::runtime_error, the staged file dropped, when that cannot be done.
    void commit();
    // Drops a staged file; what went straight through stays.
    void discard();

private:
    void takeDescriptor(int given, Content content);
    void takeName(Content content);
    void takeOpenedByName(const struct stat& status, Content content);
    void openByName();
    void writeWhenReady(const unsigned char* bytes, std::size_t size);
    [[noreturn]] void fail(int error);
    [[noreturn]] void fail(const std::string& reason);

    std::string option_;
    std::string path_;  // as the user gave it

    // Which file it is, for sameFileAs: the file itself, or the folder and name of a new one.
    bool exists_ = false;
    bool isCharacterDevice_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::string newName_;

    std::optional<StagedFile> staged_;
    int given_ = -1;          // the descriptor the name stands for, when it stands for one
    bool isFifo_ = false;
    bool waitsToWrite_ = false;  // a pipe, a socket or a device: each write waits until it fits
    int descriptor_ = -1;        // straight through, once open
    bool done_ = false;
};

} // namespace trazolin
