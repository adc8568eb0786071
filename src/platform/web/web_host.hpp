#pragma once
// The browser front end: the page's canvas, keyboard and speaker (WebAudio), on the page's
// clock. Every wait gives the page back to the browser until its deadline (short ones gathered
// into one), and a run that never waits (pace 0) gives it back every few milliseconds, so that
// keys are queued and frames shown at the display's rate however the run goes.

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

    // From the page.
    void keyPressed(const BrowserKeyEvent& event);
    // Brings the canvas's copy of the picture up to date; the rows that changed since the
    // last call (none while the run has no picture).
    CanvasPicture::Band updatePicture();
    const std::uint8_t* pictureRgba() const { return picture_.rgba(); }
    std::int64_t stepsRun() const { return stepsRun_; }
    std::uint32_t seed() const { return seed_; }
    double seconds();

private:
    double pageTime(Nanoseconds at) const;

    const double start_;  // on the page's clock, in milliseconds
    const DisplaySurface* surface_ = nullptr;
    KeyboardQueue typed_;
    Nanoseconds lastYield_ = 0;
    // Bumped wherever the picture may have changed: at each poll and wait.
    std::uint64_t pictureVersion_ = 0;
    std::uint64_t shownVersion_ = ~std::uint64_t{0};
    CanvasPicture picture_;
    std::int64_t stepsRun_ = 0;
    std::uint32_t seed_ = 0;
    bool ended_ = false;
    Nanoseconds endedAt_ = 0;
};

} // namespace trazolin
