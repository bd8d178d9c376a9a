#include "argparse/lookup.hpp"

#include "argparse/builtin.hpp"

namespace argparse::detail {

const Command* find_subcommand(const Command& command, std::string_view name) {
  const auto& subcommands = command.subcommands();
  // Table by table: the plain loops are what a parse spends its lookups in.
  for (std::size_t t = 0; t < subcommands.table_count(); ++t) {
    for (const Command& sub : subcommands.table(t)) {
      if (sub.name == name) return &sub;
      for (const Alias& alias : sub.aliases) {
        if (alias.name == name) return &sub;
      }
    }
  }
  if (!subcommands.empty() && name == help_command.name) return &help_command;
  return nullptr;
}

const Arg* find_long(const Command& command, std::string_view long_name) {
  for (const Arg& arg : command.args) {
    if (!arg.long_name.empty() && arg.long_name == long_name) return &arg;
  }
  return nullptr;
}

const Arg* find_short(const Command& command, char short_name) {
  if (short_name == '\0') return nullptr;
  for (const Arg& arg : command.args) {
    if (arg.short_name == short_name) return &arg;
  }
  return nullptr;
}

bool has_options(const Command& command) {
  for (const Arg& arg : command.args) {
    if (!arg.is_positional()) return true;
  }
  return false;
}

}  // namespace argparse::detail
