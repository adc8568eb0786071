/*
 * Keeps a private event queue on a shared connection and turns its events into state that callers
 * poll. The constructor makes the queue, wraps the display and surface so that new objects land on
 * it, and waits one round trip for the registry. After that a frame goes from requestFrame through
 * a commit to frameDone, which runs inside takeEvents, and takeFrameRequest then reports it once.
 */
#include "platform/wayland/compositor_link.hpp"

#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include "platform/wayland/wayland_session.hpp"

namespace trazolin {
namespace {

void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto** shm = static_cast<wl_shm**>(data);
    // Only the first shared memory global is bound, so a second announcement cannot replace and
    // leak the proxy.
    if (*shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
        *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

void withdrawn(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener registryListener{announced, withdrawn};

void frameCallbackDone(void* link, wl_callback*, std::uint32_t) { static_cast<CompositorLink*>(link)->frameDone(); }

constexpr wl_callback_listener frameListener{frameCallbackDone};

// An object made from a wrapper starts out on the wrapper's queue, so none of its events can slip
// into the default queue first. The wrapped proxy itself keeps its own queue.
template <typename T>
T* onQueue(T* proxy, wl_event_queue* queue) {
    auto* wrapper = static_cast<T*>(wl_proxy_create_wrapper(proxy));
    if (wrapper != nullptr) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    return wrapper;
}

} // namespace

CompositorLink::CompositorLink(wl_display* display, wl_surface* surface) : display_(display), surface_(surface) {
    queue_ = wl_display_create_queue(display_);
    if (queue_ == nullptr) return;
    displayOnQueue_ = onQueue(display_, queue_);
    surfaceOnQueue_ = onQueue(surface_, queue_);
    if (displayOnQueue_ == nullptr || surfaceOnQueue_ == nullptr) return;
    registry_ = wl_display_get_registry(displayOnQueue_);
    if (registry_ == nullptr) return;
    wl_registry_add_listener(registry_, &registryListener, &shm_);
    // The globals arrive during this wait, so shm_ is settled when the constructor returns: bound,
    // or null if none was announced.
    roundTrip();
}

CompositorLink::~CompositorLink() {
    // Everything on our queue goes before the queue.
    if (frameCallback_ != nullptr) wl_callback_destroy(frameCallback_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    // Wrappers need their own destroy call; the display and surface behind them stay alive.
    if (surfaceOnQueue_ != nullptr) wl_proxy_wrapper_destroy(surfaceOnQueue_);
    if (displayOnQueue_ != nullptr) wl_proxy_wrapper_destroy(displayOnQueue_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
}

void CompositorLink::takeEvents() {
    if (queue_ != nullptr) wl_display_dispatch_queue_pending(display_, queue_);
}

void CompositorLink::roundTrip() {
    if (queue_ != nullptr) wl_display_roundtrip_queue(display_, queue_);
}

void CompositorLink::flush() { wl_display_flush(display_); }

void CompositorLink::requestFrame() {
    // One callback at a time: the pointer doubles as the waiting flag, and overwriting it would
    // lose the pending one.
    if (frameCallback_ != nullptr || surfaceOnQueue_ == nullptr) return;
    frameCallback_ = wl_surface_frame(surfaceOnQueue_);
    if (frameCallback_ != nullptr) wl_callback_add_listener(frameCallback_, &frameListener, this);
}

void CompositorLink::frameDone() {
    // A frame callback fires only once, so it is spent here; the null pointer lets requestFrame
    // ask again.
    wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
    frameRequested_ = true;
}

bool CompositorLink::takeFrameRequest() {
    const bool requested = frameRequested_;
    frameRequested_ = false;
    return requested;
}

std::optional<std::string> CompositorLink::failure() const {
    const int error = wl_display_get_error(display_);
    if (error == 0) return std::nullopt;
    // EPROTO means the compositor reported a protocol error, whose code and interface are kept
    // apart from errno.
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, nullptr);
        return waylandDisplayName() + " refused a request (error " + std::to_string(code) + " of " +
               (interface != nullptr ? interface->name : "an object") + ")";
    }
    if (error == EPIPE || error == ECONNRESET) return waylandDisplayName() + " is gone";
    return waylandDisplayName() + ": " + std::strerror(error);
}

} // namespace trazolin
