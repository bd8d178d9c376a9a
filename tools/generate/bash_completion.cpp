#include "shell_words.hpp"
#include "writers.hpp"

namespace generate {
namespace {

std::string words(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& word : list) out += (out.empty() ? "" : " ") + word;
  return sh_quoted(out);
}

}  // namespace

std::string bash_completion(const CommandOutline& root) {
  const std::string function = "_" + root.name;
  std::string out = "# bash completion for " + root.name +
                    ", generated from its command grammar; do not edit.\n\n"
                    "# The words the command level at path $1 offers; nothing for a path that\n"
                    "# help does not show.\n" +
                    function +
                    "_level() {\n  _subcommands='' _options='' _value_options=''\n  case $1 in\n";
  for (const Level& level : levels(root)) {
    out += "    " + sh_quoted(level.path) + ")\n";
    out += "      _subcommands=" + words(level.subcommands) + "\n";
    out += "      _options=" + words(level.options) + "\n";
    out += "      _value_options=" + words(level.value_options) + " ;;\n";
  }
  out += "  esac\n}\n\n";
  out += function + R"(() {
  local cur=${COMP_WORDS[COMP_CWORD]} path='' word i ended=''
  local _subcommands _options _value_options
  )" + function +
         R"(_level ''
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -n $ended ]]; then
      continue
    elif [[ $word == -- ]]; then
      ended=1
    elif [[ $word == -* ]]; then
      if [[ " $_value_options " == *" $word "* ]]; then
        # The value is the next word, or follows a "=" that bash splits off.
        if [[ ${COMP_WORDS[i + 1]} == = ]]; then ((i += 2)); else ((i += 1)); fi
      fi
    elif [[ -n $_subcommands ]]; then
      path=${path:+$path }$word
      )" +
         function + R"(_level "$path"
    fi
  done
  COMPREPLY=()
  # Values and everything after "--" are the user's own words.
  if ((i > COMP_CWORD)) || [[ -n $ended || $cur == = ]]; then
    return 0
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$_options" -- "$cur"))
  else
    COMPREPLY=($(compgen -W "$_subcommands" -- "$cur"))
  fi
}

complete -F )" +
         function + " " + root.name + "\n";
  return out;
}

}  // namespace generate
