#pragma once
// Writes a record back as an argument vector that parses to an equal record: the tool
// uses it to spawn its own background loops, and tests use it to check the grammar.

#include <string>
#include <string_view>
#include <vector>

#include "cli/records.hpp"

namespace corvane {

/// An argument vector (program name first) that `parse_command_line` turns back into a
/// record equal to `command`. Options are written as `--name=value`, so a value may hold
/// anything; positional values follow a `--` whenever one of them begins with a hyphen.
/// Texts must be valid UTF-8, as every parsed record's are.
std::vector<std::string> to_command_line(const Commands& command,
                                         std::string_view program = "corvane");

}  // namespace corvane
