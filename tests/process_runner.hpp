#pragma once
// Runs the real trazolin binary for end-to-end tests: arguments, standard input, and what it
// wrote and how it ended.

#include <string>
#include <vector>

namespace trazolin::test {

struct ProcessResult {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string standardOutput;
    std::string standardError;
};

enum class InputKind { pipe, devNull, closed };

// Runs TRAZOLIN_BINARY with `arguments`; `input` is fed through a pipe (closed after it).
ProcessResult runTrazolin(const std::vector<std::string>& arguments, const std::string& input = "",
                          InputKind inputKind = InputKind::devNull);

// A fresh, empty directory for one test's files.
std::string makeTemporaryDirectory();
std::vector<std::string> filesIn(const std::string& directory);

} // namespace trazolin::test
