/*
 * Replaces libwayland's client log handler, which is shared by the whole process, with an empty
 * one.
 */
#include "platform/wayland/wayland_log.hpp"

#include <wayland-client-core.h>

#include <cstdarg>

namespace trazolin {
namespace {

void dropMessage(const char*, va_list) {}

} // namespace

void quietWaylandLog() { wl_log_set_handler_client(dropMessage); }

} // namespace trazolin
