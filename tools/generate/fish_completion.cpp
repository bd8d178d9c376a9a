#include <algorithm>
#include <string_view>

#include "shell_words.hpp"
#include "writers.hpp"

namespace generate {
namespace {

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string printed(const std::vector<std::string>& list) {
  if (list.empty()) return "true";
  std::string out = "printf '%s\\n'";
  for (const std::string& word : list) out += " " + fish_quoted(word);
  return out;
}

// The template with each "@" replaced by the prefix of the script's function names.
std::string replaced(std::string_view text, const std::string& prefix) {
  std::string out;
  for (char c : text) {
    if (c == '@') {
      out += prefix;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string fish_completion(const CommandOutline& root) {
  const std::string prefix = "__" + root.name;
  std::string out =
      "# fish completion for " + root.name +
      ", generated from its command grammar; do not edit.\n\n"
      "# The subcommands and the value-taking options of the level at path $argv[1].\n"
      "function " +
      prefix + "_subcommands\n    switch $argv[1]\n";
  const std::vector<Level> all = levels(root);
  for (const Level& level : all) {
    if (level.subcommands.empty()) continue;
    out += "        case " + fish_quoted(level.path) + "\n            " +
           printed(level.subcommands) + "\n";
  }
  out += "    end\nend\n\nfunction " + prefix + "_value_options\n    switch $argv[1]\n";
  for (const Level& level : all) {
    if (level.value_options.empty()) continue;
    out += "        case " + fish_quoted(level.path) + "\n            " +
           printed(level.value_options) + "\n";
  }
  out += "    end\nend\n\n";
  out += "# The path of command words before the cursor, as the parser would select them.\n";
  out += replaced(R"fish(function @_path
    set -l path
    set -l skip 0
    set -l ended 0
    for word in (commandline -opc)[2..-1]
        if test $skip = 1
            set skip 0
        else if test $ended = 1
            continue
        else if test "$word" = --
            set ended 1
        else if string match -q -- '-*' $word
            if contains -- $word (@_value_options "$path")
                set skip 1
            end
        else if test -n "$(@_subcommands "$path")"
            set path (string join ' ' $path $word)
        end
    end
    if test $ended = 1; or test $skip = 1
        echo '<values>'
    else
        echo "$path"
    end
end

function @_at
    test "$(@_path)" = "$argv[1]"
end

complete -c )fish",
                  prefix) +
         root.name + " -f\n";
  for (const Level& level : all) {
    const std::string at = "-n " + fish_quoted(prefix + "_at " + fish_quoted(level.path));
    for (std::size_t k = 0; k < level.subcommands.size(); ++k) {
      out += "complete -c " + root.name + " " + at + " -a " + fish_quoted(level.subcommands[k]) +
             " -d " + fish_quoted(first_line(level.descriptions[k])) + "\n";
    }
    for (std::size_t k = 0; k < level.options.size(); ++k) {
      const std::string& word = level.options[k];
      const bool is_long = word.starts_with("--");
      const bool takes_value = std::find(level.value_options.begin(), level.value_options.end(),
                                         word) != level.value_options.end();
      out += "complete -c " + root.name + " " + at + (is_long ? " -l " : " -s ") +
             fish_quoted(word.substr(is_long ? 2 : 1)) + (takes_value ? " -r" : "") + " -d " +
             fish_quoted(first_line(level.option_help[k])) + "\n";
    }
  }
  return out;
}

}  // namespace generate
