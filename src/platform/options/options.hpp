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
    int framesPerSecond = 30;  // of --record (--record-fps)
    int recordScale = 1;       // each frame of --record that many times as wide and high
    bool tones = false;        // bounce tones from the first step
    // --seed: the random source's start value, or one from the system's entropy.
    std::optional<std::uint32_t> seed;
    bool randomSeed = false;
    // Desktop only.
    bool window = false;
    int scale = 0;  // 0: the largest whole factor that fits
    bool stats = false;
    bool showFrameRate = false;  // --fps: the screen shows its frame rate over the picture
    int screen = -1;  // the display to show on; -1: the one the pointer is on
    // Another program's window to draw into (an X window id; 0: none), or the root window. With
    // --root or nothing said of where to show, XSCREENSAVER_WINDOW gives the id; a --window-id
    // given beside --root wins, as a screen saver's settings preview appends it to --root.
    std::uint32_t windowId = 0;
    bool windowIdFromSaver = false;
    bool root = false;
    bool drawsInAnotherWindow() const { return windowId != 0 || root; }
};

inline constexpr int exitUsageStatus = 2;

// What parsing the command line came to: options to run with, or an exit with a message.
struct ParsedCommandLine {
    std::optional<Options> options;
    int exitStatus = 0;
    std::string output;  // for standard output (--help, --version)
    std::string error;   // one line for standard error
};

// `saverWindow` is the environment's XSCREENSAVER_WINDOW (null when unset): the window a screen
// saver made for its hack, drawn into when the command line says nothing of where to show.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv, const char* saverWindow = nullptr);

} // namespace trazolin
