// The page's program: the address's run options, then runs one after another, each started by a
// key or a click after the last one ended. The page's script calls the exports below whenever
// the run has given it the browser.

#include <emscripten/emscripten.h>

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "animator/step_loop.hpp"
#include "platform/recording/key_record_output.hpp"
#include "platform/recording/recorder.hpp"
#include "platform/recording/string_text_sink.hpp"
#include "platform/web/page.hpp"
#include "platform/web/page_settings.hpp"
#include "platform/web/web_host.hpp"
#include "runtime/runtime.hpp"
#include "runtime/termination.hpp"

using namespace trazolin;

namespace {

const PageSettings* currentSettings = nullptr;
WebHost* currentHost = nullptr;
// The current run's keys as --record-keys writes them, for the page's status and its links.
std::string keysRecorded;
// The keys a page remembers, so that a long run's memory stays bounded.
constexpr std::size_t longestKeysRecorded = 1 << 20;
// Far more than any line of a key record: a record this far from its bound has lost none.
constexpr std::size_t longestRecordLine = 64;
std::string replayLink;

void runOnce(const PageSettings& settings) {
    auto host = std::make_unique<WebHost>();
    currentHost = host.get();
    {
        // The page writes no file: its recorder feeds the keys of the address's script and
        // records the keys the run received.
        keysRecorded.clear();
        std::vector<std::unique_ptr<RunOutput>> outputs;
        outputs.push_back(std::make_unique<KeyRecordOutput>(
            std::make_unique<StringTextSink>(keysRecorded, longestKeysRecorded)));
        Recorder recorder(*host, settings.keys, std::move(outputs));
        auto runtime = std::make_unique<Runtime>(recorder, settings.runSettings());
        PatternState state;
        runProgram(*runtime, [&] { runAnimator(state, *runtime); });
    }
    page::runEnded();
    page::waitForRestart();
    currentHost = nullptr;
}

} // namespace

extern "C" {

// A keydown on the page, or a tap on one of its keys: its code, its key and its modifiers
// (bits: Shift, Ctrl, Alt, AltGraph, Num Lock).
EMSCRIPTEN_KEEPALIVE void trazolin_key(const char* code, const char* key, int modifiers) {
    if (currentHost == nullptr) return;
    KeyModifiers held;
    held.shift = (modifiers & 1) != 0;
    held.ctrl = (modifiers & 2) != 0;
    held.alt = (modifiers & 4) != 0;
    held.altGr = (modifiers & 8) != 0;
    held.numLock = (modifiers & 16) != 0;
    currentHost->keyPressed({code, key, held});
}

// Brings the canvas up to date at once, so that what is read next names the picture seen.
EMSCRIPTEN_KEEPALIVE void trazolin_show_now() {
    if (currentHost != nullptr) currentHost->showPictureNow();
}

// The 640 × 480 colour numbers on the canvas, row after row; null before a run.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* trazolin_picture_shown() {
    return currentHost == nullptr ? nullptr : currentHost->pictureShown();
}

// The palette's 16 colours, red, green and blue each.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* trazolin_palette() {
    static const std::array<std::uint8_t, 48> colours = [] {
        std::array<std::uint8_t, 48> bytes{};
        for (std::size_t i = 0; i < palette.size(); ++i) {
            bytes[3 * i] = palette[i].red;
            bytes[3 * i + 1] = palette[i].green;
            bytes[3 * i + 2] = palette[i].blue;
        }
        return bytes;
    }();
    return colours.data();
}

EMSCRIPTEN_KEEPALIVE double trazolin_steps_shown() {
    return currentHost == nullptr ? 0 : static_cast<double>(currentHost->stepsShown());
}

EMSCRIPTEN_KEEPALIVE double trazolin_steps() {
    return currentHost == nullptr ? 0 : static_cast<double>(currentHost->stepsRun());
}

EMSCRIPTEN_KEEPALIVE int trazolin_seed() {
    return currentHost == nullptr ? 0 : static_cast<int>(currentHost->seed());
}

EMSCRIPTEN_KEEPALIVE double trazolin_seconds() { return currentHost == nullptr ? 0 : currentHost->seconds(); }

EMSCRIPTEN_KEEPALIVE const char* trazolin_keys_returned() {
    return currentHost == nullptr ? "" : keysRecorded.c_str();
}

EMSCRIPTEN_KEEPALIVE int trazolin_keys_returned_length() {
    return currentHost == nullptr ? 0 : static_cast<int>(keysRecorded.size());
}

// The query of an address that replays the picture shown; empty when the keys received are
// more than the record keeps, so that no link replays another run.
EMSCRIPTEN_KEEPALIVE const char* trazolin_replay_query() {
    replayLink.clear();
    if (currentHost != nullptr && currentSettings != nullptr && keysRecorded.size() + longestRecordLine < longestKeysRecorded) {
        replayLink = replayQuery(*currentSettings, currentHost->seed(), currentHost->stepsShown(), keysRecorded);
    }
    return replayLink.c_str();
}

} // extern "C"

// argv[1], when there is one, is the address's query as the address holds it: its bytes are
// decoded only here, so that control bytes reach the key script's reader as written.
int main(int argc, char** argv) {
    const ParsedPageSettings parsed = parsePageSettings(decodeQuery(argc > 1 ? argv[1] : ""));
    if (!parsed.settings) {
        page::showMessage(parsed.error);
        return 0;
    }
    currentSettings = &*parsed.settings;
    try {
        for (;;) runOnce(*parsed.settings);
    } catch (const std::exception& error) {
        page::showMessage("trazolin: " + std::string(error.what()));
    }
    return 0;
}
