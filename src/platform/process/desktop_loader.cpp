/*
 * Looks up the desktop library's entry once, keeps it for later calls, and gives the caller
 * ownership of each host made.
 */
#include "platform/process/desktop_loader.hpp"

#include "platform/process/program_library.hpp"

namespace trazolin {

std::unique_ptr<Host> loadDesktopHost(const Options& options) {
    static const auto make = reinterpret_cast<DesktopHostMaker>(programLibraryEntry(
        "trazolin-desktop.so", trazolinDesktopHostSymbol,
        "the desktop is not available"));
    return std::unique_ptr<Host>(make(options));
}

} // namespace trazolin
