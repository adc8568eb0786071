#pragma once
// The desktop host, from its own library beside the program (trazolin-desktop.so), loaded when a
// run asks for the desktop: a headless run never loads SDL and the many libraries behind it.

#include <memory>

#include "platform/options/options.hpp"
#include "runtime/host.hpp"

namespace trazolin {

// The library's one entry: a new desktop host for the options, owned by the caller.
inline constexpr char trazolinDesktopHostSymbol[] = "trazolinMakeDesktopHost";
using DesktopHostMaker = Host* (*)(const Options& options);

// Throws UsageError, in one line, when the library cannot be found or loaded, and whatever the
// desktop host's construction throws.
std::unique_ptr<Host> loadDesktopHost(const Options& options);

} // namespace trazolin
