#pragma once
// An output file written under a temporary name beside its destination and renamed into place
// only when complete, so that a failed or cut-short run never leaves a partial file behind.

#include <cstdio>
#include <string>

namespace trazolin {

class StagedFile {
public:
    // Creates the temporary file at once, so that an unusable path shows before anything runs.
    // Throws std::runtime_error ("cannot write PATH: reason").
    explicit StagedFile(std::string path);
    // An uncommitted temporary file is removed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // The temporary file's stream; nullptr once committed or discarded.
    std::FILE* stream() const { return stream_; }
    const std::string& path() const { return path_; }

    // Flushes, closes and renames into place. Throws std::runtime_error after removing the
    // temporary file when any of it fails; std::logic_error when already committed or discarded.
    void commit();
    void discard();

private:
    [[noreturn]] void failAfterRemoving(int error);

    std::string path_;
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
};

} // namespace trazolin
