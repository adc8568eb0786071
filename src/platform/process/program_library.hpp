#pragma once
// The program's own libraries, each loaded the first time a run needs what is in it, so that no
// other run pays for loading it and the libraries it needs: beside the program in a build tree,
// or where `make install` puts it, found from the program's own place.

#include <string>

namespace trazolin {

// The address of `entry` in the library `fileName`, found beside the program or in the folder
// where it is installed; the library stays loaded to the end. Throws UsageError, in one line
// after `what`, when it cannot be found or loaded, and StartFailure when the file found is
// damaged (truncated), which loading it would turn into SIGBUS.
void* programLibraryEntry(const std::string& fileName, const char* entry, const std::string& what);

} // namespace trazolin
