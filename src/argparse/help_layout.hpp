#pragma once
// Usage lines and help pages of a command already found in its tree.

#include <span>
#include <string>
#include <string_view>

#include "argparse/definition.hpp"

namespace corvane::argparse::detail {

/// "corvane live start [OPTIONS] <ID>": the program name, the path of subcommand names
/// leading to `command`, then the shape of `command`.
std::string usage_line(const Command& command, std::string_view bin_name,
                       std::span<const std::string_view> path);
/// Appends `usage_line(command, bin_name, path)` to `out`.
void append_usage_line(std::string& out, const Command& command, std::string_view bin_name,
                       std::span<const std::string_view> path);

/// The help page of `command`: about (the long about when there is one), usage, and the
/// Arguments, Commands and Options sections that are not empty. Ends with a newline.
std::string help_page(const Command& command, std::string_view bin_name,
                      std::span<const std::string_view> path);

}  // namespace corvane::argparse::detail
