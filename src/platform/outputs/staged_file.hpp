#pragma once
// A file written beside its name and put in place only when complete: an unnamed file
// (O_TMPFILE) where the file system has them, else a hidden ".NAME.tmp-PID-N", shortened to fit
// the name limit, and another N when one is taken (left by an earlier run with the same process
// id, as in a container where every run is process 1). A file it replaces keeps its owner and
// group where this user may keep them, and its permission bits, less setuid and setgid where
// the owner or the group could not be kept.

#include <sys/stat.h>

#include <optional>
#include <string>

namespace trazolin {

class StagedFile {
public:
    // To go under `name` in `folder` (a descriptor of the folder, which it takes over), in place
    // of the file of status `replaced` if there is one. `shown` names the file in messages.
    // Throws std::runtime_error ("SHOWN: cannot write it: reason").
    StagedFile(std::string shown, int folder, std::string name, std::optional<struct stat> replaced);
    // What was not put in place is dropped.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    int descriptor() const { return descriptor_; }
    // Puts the file in place; throws std::runtime_error, the file dropped, when it cannot.
    void commit();
    // Drops the file.
    void discard();

private:
    void stage(const std::optional<struct stat>& replaced);
    void keepOwnerAndMode(const struct stat& replaced);
    // Links the unnamed file in under `name`; gives errno, 0 when done.
    int linkUnnamed(const std::string& name) const;
    std::string hiddenName(int attempt) const;
    [[noreturn]] void fail(int error);

    std::string shown_;
    int folder_;
    std::string name_;
    bool replaces_;
    long nameLimit_ = 255;
    int descriptor_ = -1;
    bool unnamed_ = false;
    std::string stagedName_;  // the hidden name, once the file has one
};

} // namespace trazolin
