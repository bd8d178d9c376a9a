#pragma once
// Usage and help texts, produced from the same definitions the engine parses with.

#include <span>
#include <string>
#include <string_view>

#include "definition.hpp"

namespace argparse {

/// The usage line of the command reached from `root` by `path` (names of nested
/// subcommands), without the "Usage: " prefix, e.g. "corvane live start [OPTIONS] <ID>".
std::string usage_text(const Command& root, std::span<const std::string_view> path,
                       std::string_view bin_name);

/// The full help of that command: about, usage, Arguments/Commands/Options sections.
std::string help_text(const Command& root, std::span<const std::string_view> path,
                      std::string_view bin_name);

}  // namespace argparse
