/*
 * Turns the parser's command tree into a tree of outline records that own their strings. `outline`
 * starts a recursive walk at the root with an empty path; each step copies a command's texts,
 * separates positionals from options and descends into the subcommands that are not hidden. Usage
 * lines are computed from the root and the full path, so the root is handed down unchanged. The
 * built-in help entries come from the parser's own definitions and are appended last.
 */
#include "command_outline.hpp"

#include "argparse/arg_text.hpp"
#include "argparse/builtin.hpp"
#include "argparse/help.hpp"

namespace argparse = corvane::argparse;

namespace generate {
namespace {

std::string help_with_default(const argparse::Arg& arg) {
  std::string help(arg.help);
  // A default is shown only where a value is taken: "Port" with default 80 gives "Port [default:
  // 80]", and an empty help text gives the bracket alone.
  if (arg.default_value && arg.takes_value()) {
    if (!help.empty()) help += ' ';
    help += "[default: " + std::string(*arg.default_value) + "]";
  }
  return help;
}

OptionOutline option_outline(const argparse::Arg& arg) {
  return {std::string(arg.long_name), arg.short_name, arg.takes_value(),
          std::string(arg.value_name), help_with_default(arg)};
}

CommandOutline outline_at(const argparse::Command& root, const argparse::Command& command,
                          const std::vector<std::string>& path, std::string_view program) {
  CommandOutline result;
  result.name = std::string(command.name);
  result.path = path;
  result.about = std::string(command.about);
  const std::vector<std::string_view> path_words(path.begin(), path.end());
  result.usage = argparse::usage_text(root, path_words, program);
  for (const argparse::Arg& arg : command.args) {
    if (arg.is_positional()) {
      result.positionals.push_back({argparse::detail::usage_form(arg), help_with_default(arg)});
    } else {
      result.options.push_back(option_outline(arg));
    }
  }
  result.options.push_back(option_outline(argparse::detail::help_flag));

  if (command.subcommands().empty()) return result;
  for (const argparse::Command& sub : command.subcommands()) {
    // Skipping here drops the hidden command's whole subtree as well.
    if (sub.hidden) continue;
    // Each subcommand extends its own copy, so siblings do not inherit each other's names.
    std::vector<std::string> sub_path = path;
    sub_path.emplace_back(sub.name);
    result.subcommands.push_back(outline_at(root, sub, sub_path, program));
  }
  CommandOutline help;
  help.name = std::string(argparse::detail::help_command.name);
  help.path = path;
  help.path.push_back(help.name);
  help.about = std::string(argparse::detail::help_command.about);
  const std::vector<std::string_view> help_words(help.path.begin(), help.path.end());
  help.usage = argparse::usage_text(root, help_words, program);
  help.is_builtin_help = true;
  result.subcommands.push_back(std::move(help));
  return result;
}

}  // namespace

CommandOutline outline(const argparse::Command& root, std::string_view program) {
  return outline_at(root, root, {}, program);
}

std::vector<std::string> subcommand_names(const CommandOutline& command) {
  std::vector<std::string> names;
  for (const CommandOutline& sub : command.subcommands) names.push_back(sub.name);
  return names;
}

}  // namespace generate
