#pragma once
// Finding things in a command definition by the names a user types.

#include <cstddef>
#include <string_view>

#include "argparse/definition.hpp"

namespace corvane::argparse::detail {

/// A subcommand found by name, with its position among the subcommands of its parent
/// (the built-in `help` comes after the declared ones).
struct SubcommandMatch {
  const Command* command = nullptr;  ///< null when nothing matched
  std::size_t position = 0;
};

/// The subcommand of `command` that `name` selects: a primary name or an alias (whole
/// word, case-sensitive), or the built-in `help` when `command` has subcommands.
SubcommandMatch match_subcommand(const Command& command, std::string_view name);
/// `match_subcommand(command, name).command`.
const Command* find_subcommand(const Command& command, std::string_view name);

/// The argument of `command` with this long name (without "--"), if any.
const Arg* find_long(const Command& command, std::string_view long_name);
/// The argument of `command` with this short name, if any.
const Arg* find_short(const Command& command, char short_name);

/// Whether a positional argument collects several values (a list).
constexpr bool is_list(const Arg& arg) { return arg.action == Action::Append || arg.count.max > 1; }

/// Whether `command` has options or flags of its own (the built-in help does not count).
bool has_options(const Command& command);

}  // namespace corvane::argparse::detail
