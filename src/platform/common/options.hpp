#pragma once
// The command line of both front ends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trazolin {

struct Options {
    bool headless = false;
    std::int64_t steps = 0;  // 0: no limit
    std::uint32_t pace = 500;
    std::optional<std::string> keysFile;
    std::optional<std::string> recordKeysFile;
    std::optional<std::string> pngFile;
    std::optional<std::string> wavFile;
    std::optional<std::string> recordFile;
    int framesPerSecond = 30;  // of --record
    // Desktop only.
    bool window = false;
    int scale = 0;  // 0: the largest whole factor that fits
    bool stats = false;
};

inline constexpr int exitUsageStatus = 2;

// What parsing the command line came to: options to run with, or an exit with a message.
struct ParsedCommandLine {
    std::optional<Options> options;
    int exitStatus = 0;
    std::string output;  // for standard output (--help, --version)
    std::string error;   // one line for standard error
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

} // namespace trazolin
