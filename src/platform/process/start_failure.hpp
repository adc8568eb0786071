#pragma once
// A run that cannot start for a reason of the system's rather than the command line's (a file
// the user may not write, a damaged library, a wait that a signal ended): one line, and the
// program ends with status 1 (or by the signal) without running.

#include <stdexcept>

namespace trazolin {

class StartFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace trazolin
