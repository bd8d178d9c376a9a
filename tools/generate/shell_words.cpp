/*
 * Flattens the command tree depth first into one list of levels, a parent before its children,
 * which the completion writers turn into shell code. The built-in help command branches off into a
 * second walk over its parent's subcommands, and those levels carry no options. The quoting
 * functions share one loop and differ only in their escapes.
 */
#include "shell_words.hpp"

namespace generate {
namespace {

std::string joined(const std::vector<std::string>& path) {
  std::string out;
  for (const std::string& word : path) out += (out.empty() ? "" : " ") + word;
  return out;
}

// `help` takes the names of its parent's subcommands, level after level.
void add_help_levels(std::vector<Level>& out, std::vector<std::string> path,
                     const CommandOutline& target) {
  Level level;
  level.path = joined(path);
  for (const CommandOutline& sub : target.subcommands) {
    if (sub.is_builtin_help) continue;
    level.subcommands.push_back(sub.name);
    level.descriptions.push_back(sub.about);
  }
  out.push_back(std::move(level));
  for (const CommandOutline& sub : target.subcommands) {
    // A leaf command gets no help level of its own, but its name is still offered by the level
    // above.
    if (sub.is_builtin_help || sub.subcommands.empty()) continue;
    std::vector<std::string> deeper = path;
    deeper.push_back(sub.name);
    add_help_levels(out, deeper, sub);
  }
}

void add_levels(std::vector<Level>& out, const CommandOutline& command) {
  Level level;
  level.path = joined(command.path);
  for (const CommandOutline& sub : command.subcommands) {
    level.subcommands.push_back(sub.name);
    level.descriptions.push_back(sub.about);
  }
  for (const OptionOutline& option : command.options) {
    // Runs once per spelling, so an option with both forms adds its help twice and option_help
    // stays index-aligned with options.
    const auto add = [&](const std::string& word) {
      level.options.push_back(word);
      level.option_help.push_back(option.help);
      if (option.takes_value) level.value_options.push_back(word);
    };
    add("--" + option.long_name);
    if (option.short_name != '\0') add(std::string("-") + option.short_name);
  }
  out.push_back(std::move(level));
  for (const CommandOutline& sub : command.subcommands) {
    if (sub.is_builtin_help) {
      // Passes the parent, not sub, because help completes the names of its siblings.
      add_help_levels(out, sub.path, command);
    } else {
      add_levels(out, sub);
    }
  }
}

std::string quoted_with(const std::string& text, const std::string& quote_escape,
                        bool escape_backslash) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += quote_escape;
    } else if (c == '\\' && escape_backslash) {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::vector<Level> levels(const CommandOutline& root) {
  std::vector<Level> out;
  add_levels(out, root);
  return out;
}

// Closes the quote, adds an escaped one and reopens: don't becomes 'don'\''t'.
std::string sh_quoted(const std::string& text) { return quoted_with(text, "'\\''", false); }

// Here don't becomes 'don\'t', and a\b becomes 'a\\b'.
std::string fish_quoted(const std::string& text) { return quoted_with(text, "\\'", true); }

}  // namespace generate
