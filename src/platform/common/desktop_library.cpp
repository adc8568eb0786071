/*
 * Gets a desktop host from the separately loaded library and takes ownership of it.
 */
#include "platform/common/desktop_library.hpp"

#include "platform/common/program_library.hpp"

namespace trazolin {

std::unique_ptr<Host> loadDesktopHost(const Options& options) {
    // Looked up once; if that throws, the next call tries again.
    static const auto make = reinterpret_cast<DesktopHostMaker>(programLibraryEntry(
        "trazolin-desktop.so", TRAZOLIN_DESKTOP_LIBRARY_FROM_PROGRAM, trazolinDesktopHostSymbol,
        "the desktop is not available"));
    return std::unique_ptr<Host>(make(options));
}

} // namespace trazolin
