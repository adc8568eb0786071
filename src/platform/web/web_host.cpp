#include "platform/web/web_host.hpp"

#include <algorithm>

#include "platform/web/page.hpp"

namespace trazolin {
namespace {

constexpr double nanosecondsPerMillisecond = 1e6;
// Thirty frames a second: a browser's canvas costs about as much for one changed row as for
// the whole picture, so that the frames themselves are what a page pays for.
constexpr Nanoseconds framePeriod = nanosecondsPerSecond / 30;
// The longest a run that never waits keeps the browser: a frame, which it then shows. Keys wait
// for it no longer than for a frame.
constexpr Nanoseconds longestBusy = framePeriod;
constexpr std::int64_t stepsBetweenLooksAtTheClock = 256;
// The shortest time the page sleeps: a frame, so that a paced run wakes once a frame, runs the
// steps that came due meanwhile and shows them.
constexpr Nanoseconds shortestSleep = framePeriod;

} // namespace

WebHost::WebHost() : start_(page::now()) {}

std::optional<std::string> WebHost::takeDisplay(const DisplaySurface& surface) {
    surface_ = &surface;
    page::runStarted();
    return std::nullopt;
}

void WebHost::giveBackDisplay() {
    // The picture stays on the canvas as the run left it.
    if (surface_ != nullptr) showFrame(now());
    surface_ = nullptr;
}

Nanoseconds WebHost::now() {
    return static_cast<Nanoseconds>((page::now() - start_) * nanosecondsPerMillisecond);
}

void WebHost::waitUntil(Nanoseconds deadline) {
    stepsDrawn_ = stepPolled_;
    Nanoseconds time = now();
    if (time >= deadline) return;
    // Short waits are gathered: the page wakes the run no more often than this, and the steps
    // that came due meanwhile run one after another, each on its own deadline still.
    const Nanoseconds wake = std::max(deadline, lastYield_ + shortestSleep);
    for (; time < wake; time = now()) yieldUntil(wake);
    lastYield_ = time;
}

void WebHost::collectKeys(KeyboardQueue& queue, std::int64_t step) {
    stepsDrawn_ = step - 1;
    // The page's clock costs a call out of the program: a run that never waits looks at it
    // only every so many steps, far less than a millisecond apart.
    if ((step & (stepsBetweenLooksAtTheClock - 1)) == 0 && now() - lastYield_ >= longestBusy) {
        yieldUntil(0);
        lastYield_ = now();
    }
    while (const auto entry = typed_.pop()) queue.push(entry->keystroke);
    stepPolled_ = step;
}

void WebHost::yieldUntil(Nanoseconds until) {
    const Nanoseconds time = now();
    if (framePending() && time >= nextFrame_) showFrame(time);
    // What the steps drew waits no longer than a frame to be shown.
    page::sleepUntil(pageTime(framePending() ? std::min(until, nextFrame_) : until));
}

void WebHost::showFrame(Nanoseconds time) {
    const CanvasPicture::Band band = picture_.update(*surface_);
    if (band.count > 0) page::showPicture(picture_.rgba(), band.first, band.count);
    stepsAtFrame_ = stepsDrawn_;
    stepsShown_ = stepsDrawn_;
    // A frame that came late does not bring the next one forward by more than the lateness.
    nextFrame_ = std::max(nextFrame_ + framePeriod, time);
}

void WebHost::showPictureNow() {
    if (surface_ != nullptr) showFrame(now());
}

void WebHost::writeStandardOutput(std::string_view text) { page::showMessage(text); }

void WebHost::sound(Nanoseconds at, std::uint16_t divisor) {
    // The timer counts a divisor of 0 as 65536.
    const double periods = divisor == 0 ? 65536.0 : divisor;
    page::sound(pageTime(at) / 1000, static_cast<double>(timerHz) / periods);
}

void WebHost::silence(Nanoseconds at) { page::silence(pageTime(at) / 1000); }

void WebHost::stepEnded(std::int64_t step, Nanoseconds /*at*/) {
    stepsRun_ = step;
    stepsDrawn_ = step;
}

void WebHost::runEnded(Nanoseconds at, std::int64_t stepsShown) {
    stepsRun_ = stepsShown;
    stepsShown_ = stepsShown;
    endedAt_ = at;
    ended_ = true;
}

void WebHost::keyPressed(const BrowserKeyEvent& event) {
    if (ended_) return;
    if (const std::optional<Keystroke> keystroke = keystrokeFor(event)) typed_.push(*keystroke);
}

double WebHost::seconds() {
    return static_cast<double>(ended_ ? endedAt_ : now()) / nanosecondsPerSecond;
}

double WebHost::pageTime(Nanoseconds at) const {
    return start_ + static_cast<double>(at) / nanosecondsPerMillisecond;
}

} // namespace trazolin
