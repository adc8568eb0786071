/*
 * Forwards the run's calls to the script's Module.page object through small JavaScript stubs; only
 * the clock is read from Emscripten directly. The sleep and the wait for a restart are
 * asynchronous: the program stays suspended until the script's promise settles, and the browser
 * handles its events meanwhile. The other stubs finish before they return.
 */
#include "platform/web/page.hpp"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <string>

namespace trazolin::page {
namespace {

// Module.page is the object run.js hands the program before it starts.
EM_ASYNC_JS(void, jsSleepUntil, (double until), { await Module.page.sleepUntil(until); });
// `rgba` reaches the script as an address in the program's memory, not as an array.
EM_JS(void, jsShowPicture, (const std::uint8_t* rgba, int first, int count), {
    Module.page.showPicture(rgba, first, count);
});
EM_JS(void, jsSound, (double at, double frequency), { Module.page.sound(at, frequency); });
EM_JS(void, jsSilence, (double at), { Module.page.silence(at); });
EM_JS(void, jsRunStarted, (), { Module.page.runStarted(); });
EM_JS(void, jsRunEnded, (), { Module.page.runEnded(); });
EM_ASYNC_JS(void, jsWaitForRestart, (), { await Module.page.waitForRestart(); });
EM_JS(void, jsShowMessage, (const char* text), { Module.page.showMessage(UTF8ToString(text)); });

} // namespace

double now() { return emscripten_get_now(); }
void sleepUntil(double until) { jsSleepUntil(until); }
void showPicture(const std::uint8_t* rgba, int first, int count) { jsShowPicture(rgba, first, count); }
void sound(double at, double frequency) { jsSound(at, frequency); }
void silence(double at) { jsSilence(at); }
void runStarted() { jsRunStarted(); }
void runEnded() { jsRunEnded(); }
void waitForRestart() { jsWaitForRestart(); }
// UTF8ToString reads up to a NUL, which a string_view need not have, hence the copy.
void showMessage(std::string_view text) { jsShowMessage(std::string(text).c_str()); }

} // namespace trazolin::page
