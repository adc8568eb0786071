#pragma once
// The option table's rows, for readers other than the command line: the page takes its run
// options from the same rows, so that their ranges, parses and messages exist once.

#include <string_view>

#include "platform/options/command_line.hpp"

namespace trazolin {

// The row of the option spelt `name` ("--pace"); null when there is none.
const OptionRow* optionRow(std::string_view name);

} // namespace trazolin
