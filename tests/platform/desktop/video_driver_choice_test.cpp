/*
 * Puts one desktop environment after another in place and checks three answers drawn from it: the
 * window system, the video drivers SDL is told to try, and the reason given when no screen opens.
 * The rows of the table at the end supply the variables and the expected answers. The fixture
 * installs a row's variables and clears SDL's hint before the test body runs, then restores the
 * caller's variables. Environment and hints belong to the whole process, so a case that left
 * either behind could change the next.
 */
#include <gtest/gtest.h>

#include <SDL_hints.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "case_names.hpp"
#include "platform/sdl/video_driver_choice.hpp"

namespace trazolin {
namespace {

// Values are matched to these names by position alone, so a name added or moved here needs the
// same change in the rows of the table.
constexpr std::array<const char*, 5> variables{"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY",
                                               "XDG_RUNTIME_DIR"};

// One environment: a value for each of `variables`, null for unset.
using Environment = std::array<const char*, variables.size()>;

struct ChoiceCase {
    const char* name;
    Environment environment;
    WindowSystem system;
    const char* hint;  // the video drivers SDL will try: the program's choice, or the user's
    std::string reason;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// Each case's environment, and the caller's back after it.
class EnvironmentsAndWindowSystems : public testing::TestWithParam<ChoiceCase> {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < variables.size(); ++i) {
            // The value is copied before the next line overwrites the variable, since getenv's
            // pointer need not outlive that. A variable that was unset leaves its optional empty,
            // so TearDown can unset it again instead of leaving an empty string.
            if (const char* value = std::getenv(variables[i])) saved_[i] = value;
            set(variables[i], GetParam().environment[i]);
        }
        // A hint set by an earlier case's chooseVideoDriver would otherwise still be there and
        // hide this case's choice.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < variables.size(); ++i) set(variables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }

private:
    static void set(const char* name, const char* value) {
        // Null and "" differ here: "" leaves the variable set but empty, which one case of the
        // table relies on.
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    std::array<std::optional<std::string>, variables.size()> saved_;
};

TEST_P(EnvironmentsAndWindowSystems, Choose) {
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(desktopWindowSystem(), c.system);
    chooseVideoDriver();
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    EXPECT_STREQ(hint, c.hint);
    // The text passed in is expected back only in the case whose system is WindowSystem::other;
    // the other rows expect a message naming the display, the connection or the unset variable.
    EXPECT_EQ(missingScreenReason("SDL's own reason"), c.reason);
}

constexpr const char* none = nullptr;  // unset
constexpr const char* runtime = "/run/user/1000";

// Braces follow the order of `variables`. For example, {"Wayland,x11", none, none, ":5", runtime}
// has the user's drivers first and no Wayland name: the first driver decides for Wayland, the hint
// keeps the user's spelling, and the reason falls back to the name "wayland-0".
INSTANTIATE_TEST_SUITE_P(
    DesktopWindowSystem, EnvironmentsAndWindowSystems,
    testing::Values(
        ChoiceCase{"nothing set", {none, none, none, none, none}, WindowSystem::x11, "x11,kmsdrm",
                   "DISPLAY is not set"},
        ChoiceCase{"an X display", {none, none, none, ":5", none}, WindowSystem::x11, "x11,kmsdrm",
                   "cannot open display \":5\""},
        ChoiceCase{"a Wayland display", {none, "wayland-1", none, none, runtime}, WindowSystem::wayland, "wayland",
                   "cannot open Wayland display \"wayland-1\""},
        ChoiceCase{"Wayland first, then X11", {none, "wayland-1", none, ":5", runtime}, WindowSystem::wayland,
                   "wayland,x11", "cannot open Wayland display \"wayland-1\", nor display \":5\""},
        ChoiceCase{"a Wayland display without its folder", {none, "wayland-1", none, none, none},
                   WindowSystem::wayland, "wayland",
                   "cannot open Wayland display \"wayland-1\": XDG_RUNTIME_DIR is not set"},
        ChoiceCase{"a Wayland display by its path needs no folder", {none, "/tmp/compositor", none, none, none},
                   WindowSystem::wayland, "wayland", "cannot open Wayland display \"/tmp/compositor\""},
        ChoiceCase{"an empty WAYLAND_DISPLAY names none", {none, "", none, ":5", runtime}, WindowSystem::x11,
                   "x11,kmsdrm", "cannot open display \":5\""},
        ChoiceCase{"a connection handed in", {none, none, "7", none, none}, WindowSystem::wayland, "wayland",
                   "cannot use the Wayland connection of WAYLAND_SOCKET"},
        ChoiceCase{"the user chose X11 in a Wayland session", {"x11", "wayland-1", none, ":5", runtime},
                   WindowSystem::x11, "x11", "cannot open display \":5\""},
        ChoiceCase{"the user's first driver counts, in any case", {"Wayland,x11", none, none, ":5", runtime},
                   WindowSystem::wayland, "Wayland,x11", "cannot open Wayland display \"wayland-0\""},
        ChoiceCase{"another driver of the user's has SDL's reason", {"kmsdrm", "wayland-1", none, ":5", runtime},
                   WindowSystem::other, "kmsdrm", "SDL's own reason"}),
    test::NamedByPrintTo{});

} // namespace
} // namespace trazolin
