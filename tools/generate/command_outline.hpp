#pragma once
// What a user can see of a command tree: the shown commands, their options and
// arguments, and the built-in help entries, in declaration order. Completions and the
// manual page are written from this outline, so none of them can offer a hidden
// command or an alias.

#include <string>
#include <string_view>
#include <vector>

#include "argparse/definition.hpp"

namespace argparse = corvane::argparse;

namespace generate {

/// An option or flag as a user types it.
struct OptionOutline {
  std::string long_name;   ///< without "--"; every option of the grammar has one
  char short_name = '\0';  ///< '\0' for none
  bool takes_value = false;
  std::string value_name;  ///< for options that take a value
  std::string help;        ///< the help text, with "[default: ...]" when there is one
};

/// A positional argument, for the manual page.
struct PositionalOutline {
  std::string usage_form;  ///< "<TARGET>", "[FROM]" or "[MESSAGE]..."
  std::string help;
};

/// A shown command with what it offers. `path` leads from the root ("live start").
struct CommandOutline {
  std::string name;
  std::vector<std::string> path;
  std::string about;
  std::string usage;  ///< the usage line, as help prints it
  std::vector<PositionalOutline> positionals;
  std::vector<OptionOutline> options;  ///< the built-in help flag last
  /// Shown subcommands, the built-in `help` last when there are any. `help` has no
  /// entries of its own: its words name the subcommands of its parent.
  std::vector<CommandOutline> subcommands;
  bool is_builtin_help = false;
};

/// The outline of `root` and, recursively, of its shown subcommands. `program` is the
/// name usage lines start with.
CommandOutline outline(const argparse::Command& root, std::string_view program);

/// The names of `command`'s shown subcommands, `help` included, in order.
std::vector<std::string> subcommand_names(const CommandOutline& command);

}  // namespace generate
