#pragma once
// The fixture of the output-rule tests: each runs the binary as root, and as nobody from a copy
// nobody may run, in a folder open to both (sticky, as /tmp is).

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace trazolin::test {

enum class User { root, nobody };

inline std::string userName(const testing::TestParamInfo<User>& info) {
    return info.param == User::root ? "root" : "nobody";
}

inline constexpr uid_t nobodyId = 65534;

class AsEachUser : public testing::TestWithParam<User> {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make devices and to run as nobody";
        fs::permissions(folder.folder(), fs::perms::all | fs::perms::sticky_bit);
        if (GetParam() == User::nobody) {
            binary = programs.path("trazolin");
            fs::copy_file(TRAZOLIN_BINARY, binary);
            // The recording's encoders go with it: the program loads them from beside itself.
            const fs::path encoders = fs::path(TRAZOLIN_BINARY).parent_path() / "trazolin-video.so";
            fs::copy_file(encoders, programs.path("trazolin-video.so"));
            fs::permissions(programs.folder(), fs::perms::owner_all | fs::perms::group_read |
                                                   fs::perms::group_exec | fs::perms::others_read |
                                                   fs::perms::others_exec);
        }
    }

    bool asNobody() const { return GetParam() == User::nobody; }
    // The user the run is, as the file system sees them.
    uid_t runningUser() const { return asNobody() ? nobodyId : 0; }

    // A headless run of `arguments`, as this test's user.
    ProcessSpec spec(std::vector<std::string> arguments) const {
        ProcessSpec s;
        s.arguments = {"--headless"};
        s.arguments.insert(s.arguments.end(), arguments.begin(), arguments.end());
        s.binary = binary;
        s.asNobody = asNobody();
        return s;
    }
    std::string path(const std::string& name) const { return folder.path(name); }
    // A file as the user would have made it: theirs, with `mode`.
    void makeFile(const std::string& name, const std::string& bytes, mode_t mode) const {
        writeFile(path(name), bytes);
        ::chmod(path(name).c_str(), mode);
        if (asNobody()) {
            ASSERT_EQ(::chown(path(name).c_str(), nobodyId, nobodyId), 0);
        }
    }
    // The picture of a run of `arguments` as a plain file holds it.
    std::string pictureOf(std::vector<std::string> arguments) {
        const std::string reference = references.path("reference.png");
        arguments.insert(arguments.begin(), "--headless");
        arguments.insert(arguments.end(), {"--png", reference});
        EXPECT_EQ(runTrazolin(arguments).exitStatus, 0);
        return readFile(reference);
    }

    ScratchFolder folder;
    ScratchFolder programs;
    ScratchFolder references;
    std::string binary;
};

} // namespace trazolin::test
