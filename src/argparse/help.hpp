#pragma once
// Usage and help texts, produced from the same definitions the engine parses with.

#include <span>
#include <string>
#include <string_view>

#include "argparse/definition.hpp"

namespace corvane::argparse {

/// The usage line of the command reached from `root` by `path` (names of nested
/// subcommands), without the "Usage: " prefix, e.g. "corvane live start [OPTIONS] <ID>".
/// Aliases in `path` show as primary names; the walk stops at a name that selects nothing.
/// An empty `bin_name` stands for the root's name.
std::string usage_text(const Command& root, std::span<const std::string_view> path,
                       std::string_view bin_name);

/// The full help of that command: about (its long about when it has one), usage, then
/// the Arguments/Commands/Options sections that are not empty. Ends with a newline.
std::string help_text(const Command& root, std::span<const std::string_view> path,
                      std::string_view bin_name);

}  // namespace corvane::argparse
