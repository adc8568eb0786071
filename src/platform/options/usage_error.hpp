#pragma once
// A value that no run may take, found before the run starts: the program says so in one line and
// ends with the usage status, having run nothing.

#include <stdexcept>

namespace trazolin {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace trazolin
