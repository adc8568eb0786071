// The page's program: the address's run options, then runs one after another, each started by a
// key or a click after the last one ended. The page (page.js) calls the exports below.

#include <emscripten/emscripten.h>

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

WebHost* currentHost = nullptr;
CanvasPicture::Band changedBand;
// The current run's keys as --record-keys writes them, for the page's status.
std::string keysRecorded;
// The keys a page remembers for its status, so that a long run's memory stays bounded.
constexpr std::size_t longestKeysRecorded = 1 << 20;

void runOnce(const PageSettings& settings) {
    auto host = std::make_unique<WebHost>();
    currentHost = host.get();
    {
        // The page writes no file: its recorder feeds the keys of the address's script and
        // records the keys the run received, for its status.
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

// A keydown on the page: its code, its key and its modifiers (bits: Shift, Ctrl, Alt, AltGraph,
// Num Lock).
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

// Brings the picture's RGBA copy up to date and gives the number of rows that changed, from
// trazolin_changed_from() on; 0 when none did.
EMSCRIPTEN_KEEPALIVE int trazolin_changed_rows() {
    changedBand = currentHost == nullptr ? CanvasPicture::Band{} : currentHost->updatePicture();
    return changedBand.count;
}

EMSCRIPTEN_KEEPALIVE int trazolin_changed_from() { return changedBand.first; }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* trazolin_picture() {
    return currentHost == nullptr ? nullptr : currentHost->pictureRgba();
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

} // extern "C"

// argv[1], when there is one, is the address's query as the address holds it: its bytes are
// decoded only here, so that control bytes reach the key script's reader as written.
int main(int argc, char** argv) {
    const ParsedPageSettings parsed = parsePageSettings(decodeQuery(argc > 1 ? argv[1] : ""));
    if (!parsed.settings) {
        page::showMessage(parsed.error);
        return 0;
    }
    try {
        for (;;) runOnce(*parsed.settings);
    } catch (const std::exception& error) {
        page::showMessage("trazolin: " + std::string(error.what()));
    }
    return 0;
}
