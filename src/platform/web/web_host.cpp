#include "platform/web/web_host.hpp"

#include <cstring>

#include "platform/web/page.hpp"

namespace trazolin {
namespace {

constexpr double nanosecondsPerMillisecond = 1e6;
// The longest a run that never waits keeps the page from the browser.
constexpr Nanoseconds longestBusy = 8'000'000;
// The keys a page remembers for its status, so that a long run's memory stays bounded.
constexpr std::size_t longestKeysReturned = 1 << 20;

// The palette as the canvas's bytes: red, green, blue, opaque.
constexpr std::array<std::uint32_t, 16> rgbaPalette = [] {
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] = 0xFF000000u | static_cast<std::uint32_t>(palette[i].blue) << 16 |
                     static_cast<std::uint32_t>(palette[i].green) << 8 | palette[i].red;
    }
    return colours;
}();

} // namespace

WebHost::WebHost(ScriptedKeyFeeder* scriptedKeys) : scriptedKeys_(scriptedKeys), start_(page::now()) {}

std::optional<std::string> WebHost::takeDisplay(const DisplaySurface& surface) {
    surface_ = &surface;
    page::runStarted();
    return std::nullopt;
}

void WebHost::giveBackDisplay() {
    // The picture stays on the canvas as the run left it.
    if (surface_ != nullptr) {
        renderPicture();
        page::showPicture(reinterpret_cast<const std::uint8_t*>(rgba_.data()));
    }
    surface_ = nullptr;
}

Nanoseconds WebHost::now() {
    return static_cast<Nanoseconds>((page::now() - start_) * nanosecondsPerMillisecond);
}

void WebHost::waitUntil(Nanoseconds deadline) {
    ++pictureVersion_;
    for (Nanoseconds time = now(); time < deadline; time = now()) {
        page::sleepUntil(pageTime(deadline));
        lastYield_ = now();
    }
}

void WebHost::collectKeys(KeyboardQueue& queue, std::int64_t step) {
    ++pictureVersion_;
    if (now() - lastYield_ >= longestBusy) {
        page::sleepUntil(0);
        lastYield_ = now();
    }
    while (const auto entry = typed_.pop()) queue.push(entry->keystroke);
    if (scriptedKeys_ != nullptr) scriptedKeys_->feed(queue, step);
}

void WebHost::keyReturned(std::int64_t step, KeyString key) {
    if (keysReturned_.size() >= longestKeysReturned) return;
    keysReturned_ += std::to_string(step) + " " + keyScriptText(key) + "\n";
}

void WebHost::writeStandardOutput(std::string_view text) { page::showMessage(text); }

void WebHost::sound(Nanoseconds at, std::uint16_t divisor) {
    // The timer counts a divisor of 0 as 65536.
    const double periods = divisor == 0 ? 65536.0 : divisor;
    page::sound(pageTime(at) / 1000, static_cast<double>(timerHz) / periods);
}

void WebHost::silence(Nanoseconds at) { page::silence(pageTime(at) / 1000); }

void WebHost::stepEnded(std::int64_t step, Nanoseconds /*at*/) { stepsRun_ = step; }

void WebHost::runEnded(Nanoseconds at, std::int64_t stepsShown) {
    stepsRun_ = stepsShown;
    endedAt_ = at;
    ended_ = true;
}

void WebHost::keyPressed(const BrowserKeyEvent& event) {
    if (ended_) return;
    if (const std::optional<Keystroke> keystroke = keystrokeFor(event)) typed_.push(*keystroke);
}

const std::uint8_t* WebHost::changedPicture() {
    if (surface_ == nullptr || renderedVersion_ == pictureVersion_) return nullptr;
    renderedVersion_ = pictureVersion_;
    renderPicture();
    return reinterpret_cast<const std::uint8_t*>(rgba_.data());
}

double WebHost::seconds() {
    return static_cast<double>(ended_ ? endedAt_ : now()) / nanosecondsPerSecond;
}

double WebHost::pageTime(Nanoseconds at) const {
    return start_ + static_cast<double>(at) / nanosecondsPerMillisecond;
}

void WebHost::renderPicture() {
    const std::uint8_t* colours = surface_->pixels().data();
    for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = rgbaPalette[colours[i] & 0x0F];
}

} // namespace trazolin
