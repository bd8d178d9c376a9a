#pragma once
// The facts every completion script needs, gathered once from the outline: for each
// command path a user can reach, the words it offers.

#include <string>
#include <vector>

#include "command_outline.hpp"

namespace generate {

/// One reachable command level: `path` is its words after the program name, joined by
/// spaces ("" for the program itself, "live start", "help live").
struct Level {
  std::string path;
  std::vector<std::string> subcommands;    ///< names a plain word may select here
  std::vector<std::string> descriptions;   ///< about text of each subcommand
  std::vector<std::string> options;        ///< "--name" and "-x" words
  std::vector<std::string> option_help;    ///< help text of each option word
  std::vector<std::string> value_options;  ///< the option words whose value is the next word
};

/// Every level of the outline, the paths through the built-in `help` included.
std::vector<Level> levels(const CommandOutline& root);

/// `text` between single quotes for bash and zsh, with inner quotes kept.
std::string sh_quoted(const std::string& text);
/// The same for fish, where a backslash inside single quotes escapes too.
std::string fish_quoted(const std::string& text);

}  // namespace generate
