#pragma once
// The help screen, laid out from the option table.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/options/option_table.hpp"

namespace corvane::testrun {

/// The lines that show `entry` in the options list (the first names the option).
std::vector<std::string> option_help_rows(const OptionSpec& entry);

/// The whole help screen for a program started as `program`, ending with a line end.
std::string help_text(std::string_view program);

}  // namespace corvane::testrun
