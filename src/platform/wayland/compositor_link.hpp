#pragma once
// The window's own line to the Wayland compositor, beside SDL's on the same connection: an
// event queue of its own (so that SDL never dispatches what is ours, nor we what is SDL's), the
// shared memory that buffers come from, the frame callbacks that pace the frames, and the
// connection's health. SDL reads the socket when it takes its events; what it reads for us
// waits in our queue until takeEvents.

#include <optional>
#include <string>

struct wl_callback;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace trazolin {

class CompositorLink {
public:
    // On the connection and the window's surface that SDL made.
    CompositorLink(wl_display* display, wl_surface* surface);
    ~CompositorLink();
    CompositorLink(const CompositorLink&) = delete;
    CompositorLink& operator=(const CompositorLink&) = delete;

    wl_display* display() const { return display_; }
    wl_surface* surface() const { return surface_; }
    // The compositor's shared memory; null when it offers none.
    wl_shm* shm() const { return shm_; }

    // Runs what the compositor sent us (frame callbacks, released buffers).
    void takeEvents();
    // Waits until the compositor has answered everything asked so far.
    void roundTrip();
    // Sends what was asked.
    void flush();

    // Asks to be told when the compositor wants the next frame: part of the commit that follows.
    void requestFrame();
    // A frame was committed and the compositor has not yet asked for the next: a hidden window
    // is never asked, and so costs nothing.
    bool waitingForFrame() const { return frameCallback_ != nullptr; }
    // Whether the compositor asked for a frame since the last call.
    bool takeFrameRequest();

    // Why the connection broke (the compositor went away, or refused a request); nullopt while
    // it holds.
    std::optional<std::string> failure() const;

    // The frame callback's answer.
    void frameDone();

private:
    wl_display* const display_;
    wl_surface* const surface_;
    wl_event_queue* queue_ = nullptr;
    wl_display* displayOnQueue_ = nullptr;  // wrappers that put what they create on our queue
    wl_surface* surfaceOnQueue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_callback* frameCallback_ = nullptr;
    bool frameRequested_ = false;
};

} // namespace trazolin
