#include "argparse/lookup.hpp"

#include "argparse/builtin.hpp"

namespace argparse::detail {

namespace {

// Whole-word equality that looks at the first byte before comparing the rest: most names
// a word is compared with differ in length or in their first letter.
bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a.front() == b.front() && a == b));
}

}  // namespace

SubcommandMatch match_subcommand(const Command& command, std::string_view name) {
  const auto& subcommands = command.subcommands();
  std::size_t position = 0;
  // Table by table: the plain loops are what a parse spends its lookups in.
  for (std::size_t t = 0; t < subcommands.table_count(); ++t) {
    for (const Command& sub : subcommands.table(t)) {
      if (same_word(sub.name, name)) return {&sub, position};
      for (const Alias& alias : sub.aliases) {
        if (same_word(alias.name, name)) return {&sub, position};
      }
      ++position;
    }
  }
  if (!subcommands.empty() && name == help_command.name) return {&help_command, position};
  return {};
}

const Command* find_subcommand(const Command& command, std::string_view name) {
  return match_subcommand(command, name).command;
}

const Arg* find_long(const Command& command, std::string_view long_name) {
  for (const Arg& arg : command.args) {
    if (!arg.long_name.empty() && same_word(arg.long_name, long_name)) return &arg;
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
