#pragma once
// The option table's rows, for readers other than the command line: the page takes its run
// options from the same rows, so that their ranges, parses and messages exist once.

#include <span>
#include <string_view>

#include "platform/options/command_line.hpp"

namespace trazolin {

// Every option, in the order --help lists them.
std::span<const OptionRow> optionRows();
// The row of the option spelt `name` ("--pace"); null when there is none.
const OptionRow* optionRow(std::string_view name);

} // namespace trazolin
