#pragma once
// The browser front end: the page's canvas, keyboard and speaker (WebAudio), on the page's
// clock. Every wait gives the page back to the browser until its deadline (short ones gathered
// into one), and a run that never waits (pace 0) gives it back every few milliseconds, so that
// keys are queued however the run goes. The picture is shown at those times, no more often than
// a frame's period and only when steps drew since it was last shown.

#include <cstdint>
#include <string>

#include "platform/web/browser_keys.hpp"
#include "platform/web/canvas_picture.hpp"
#include "runtime/host.hpp"

namespace trazolin {

class WebHost final : public Host {
public:
    WebHost();

    void seedChosen(std::uint32_t seed) override { seed_ = seed; }
    std::optional<std::string> takeDisplay(const DisplaySurface& surface) override;
    void giveBackDisplay() override;
    Nanoseconds now() override;
    void waitUntil(Nanoseconds deadline) override;
    void collectKeys(KeyboardQueue& queue, std::int64_t step) override;
    void stepEnded(std::int64_t step, Nanoseconds at) override;
    // The page's keyboard is the only source of keys.
    bool standardInputIsConsole() override { return true; }
    bool standardOutputIsConsole() override { return true; }
    int readStandardInput() override { return -1; }
    void writeStandardOutput(std::string_view text) override;
    // The page has no prompt: the line that says how to start again stands for it.
    bool canAnswerPrompt() override { return false; }
    void waitForPromptKey() override {}
    void sound(Nanoseconds at, std::uint16_t divisor) override;
    void silence(Nanoseconds at) override;
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

    // From the page, while the run gives it the browser.
    void keyPressed(const BrowserKeyEvent& event);
    // Shows the picture as it stands, whatever the frames' cadence: for a saved picture or a
    // link, which must show the steps they name.
    void showPictureNow();
    // The colour numbers of the picture on the canvas, and the steps whose work it shows.
    const std::uint8_t* pictureShown() const { return picture_.colourNumbers(); }
    std::int64_t stepsShown() const { return stepsShown_; }
    std::int64_t stepsRun() const { return stepsRun_; }
    std::uint32_t seed() const { return seed_; }
    double seconds();

private:
    // Gives the page back to the browser until `until` (or sooner, for a frame that is due).
    void yieldUntil(Nanoseconds until);
    void showFrame(Nanoseconds time);
    bool framePending() const { return surface_ != nullptr && stepsDrawn_ != stepsAtFrame_; }
    double pageTime(Nanoseconds at) const;

    const double start_;  // on the page's clock, in milliseconds
    const DisplaySurface* surface_ = nullptr;
    KeyboardQueue typed_;
    Nanoseconds lastYield_ = 0;
    Nanoseconds nextFrame_ = 0;
    CanvasPicture picture_;
    // The steps whose work the surface holds: before a step's poll, the ones before it; from
    // its poll on (its drawing follows at once, before any wait), that step too.
    std::int64_t stepsDrawn_ = 0;
    std::int64_t stepPolled_ = 0;
    std::int64_t stepsAtFrame_ = -1;  // stepsDrawn_ when the canvas was last brought up to date
    std::int64_t stepsShown_ = 0;
    std::int64_t stepsRun_ = 0;
    std::uint32_t seed_ = 0;
    bool ended_ = false;
    Nanoseconds endedAt_ = 0;
};

} // namespace trazolin
