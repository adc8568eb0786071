#pragma once
// What the run asks of the script it runs beside (run.js, in a worker or on the page): its
// clock, giving the browser back for a while, the picture on the canvas, the tones and the
// page's lines.

#include <cstdint>
#include <string_view>

namespace trazolin::page {

// performance.now(), in milliseconds.
double now();
// Gives the page back to the browser until `until` on now()'s clock (at least once, however
// soon): the run's only way to wait, so that the page stays responsive meanwhile.
void sleepUntil(double until);
// Draws rows [first, first + count) of 640 × 480 RGBA pixels on the canvas at once.
void showPicture(const std::uint8_t* rgba, int first, int count);
// The speaker from `at` (seconds on now()'s clock) on: a square wave of `frequency` Hz, or
// nothing.
void sound(double at, double frequency);
void silence(double at);
void runStarted();
// The run ended; the page says how to start again and waits for a key or a click.
void runEnded();
void waitForRestart();
// A line for the page, shown over the picture: a refusal of the address, a report.
void showMessage(std::string_view text);

} // namespace trazolin::page
