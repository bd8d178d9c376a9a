#include "argparse/lookup.hpp"

#include "argparse/builtin.hpp"

namespace corvane::argparse::detail {

namespace {

// Whole-word equality that looks at the length and the first byte first: most names a
// word is compared with differ in one of them. Names are short, so the rest is compared
// byte by byte rather than by a call.
bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Whether one of the aliases of `command` is `name`.
bool has_alias(const Command& command, std::string_view name) {
  for (const Alias& alias : command.aliases) {
    if (same_word(alias.name, name)) return true;
  }
  return false;
}

}  // namespace

SubcommandMatch match_subcommand(const Command& command, std::string_view name) {
  const auto& subcommands = command.subcommands();
  // Table by table, over plain arrays: the lookups are where a parse spends most of its
  // reading, and most commands differ from the word in length. The position follows from
  // where the command lies.
  std::size_t before_table = 0;
  for (std::size_t t = 0; t < subcommands.table_count(); ++t) {
    const std::span<const Command> table = subcommands.table(t);
    for (const Command& sub : table) {
      if (same_word(sub.name, name) || (!sub.aliases.empty() && has_alias(sub, name))) {
        return {&sub, before_table + static_cast<std::size_t>(&sub - table.data())};
      }
    }
    before_table += table.size();
  }
  if (!subcommands.empty() && name == help_command.name) return {&help_command, before_table};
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

}  // namespace corvane::argparse::detail
