#include "shell_words.hpp"
#include "writers.hpp"

namespace generate {
namespace {

std::string array(const std::vector<std::string>& list) {
  std::string out = "(";
  for (const std::string& word : list) out += (out.size() > 1 ? " " : "") + sh_quoted(word);
  return out + ")";
}

// What the menu shows for each word: the word and its help text.
std::vector<std::string> displays(const std::vector<std::string>& names,
                                  const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < names.size(); ++k) {
    out.push_back(texts[k].empty() ? names[k]
                                   : names[k] + "  -- " + texts[k].substr(0, texts[k].find('\n')));
  }
  return out;
}

}  // namespace

std::string zsh_completion(const CommandOutline& root) {
  const std::string function = "_" + root.name;
  std::string out = "#compdef " + root.name + "\n# zsh completion for " + root.name +
                    ", generated from its command grammar; do not edit.\n\n"
                    "# The words the command level at path $1 offers; nothing for a path that\n"
                    "# help does not show.\n" +
                    function +
                    "_level() {\n  _subcommands=() _subcommand_displays=() _options=()\n" +
                    "  _option_displays=() _value_options=()\n  case $1 in\n";
  for (const Level& level : levels(root)) {
    out += "    " + sh_quoted(level.path) + ")\n";
    out += "      _subcommands=" + array(level.subcommands) + "\n";
    out += "      _subcommand_displays=" + array(displays(level.subcommands, level.descriptions)) +
           "\n";
    out += "      _options=" + array(level.options) + "\n";
    out += "      _option_displays=" + array(displays(level.options, level.option_help)) + "\n";
    out += "      _value_options=" + array(level.value_options) + " ;;\n";
  }
  out += "  esac\n}\n\n";
  out += function + R"(() {
  local cur=${words[CURRENT]} path='' word ended='' i
  local -a _subcommands _subcommand_displays _options _option_displays _value_options
  )" + function +
         R"(_level ''
  for ((i = 2; i < CURRENT; i++)); do
    word=${words[i]}
    if [[ -n $ended ]]; then
      continue
    elif [[ $word == -- ]]; then
      ended=1
    elif [[ $word == -* ]]; then
      (( ${_value_options[(Ie)$word]} )) && ((i += 1))
    elif (( $#_subcommands )); then
      path=${path:+$path }$word
      )" +
         function + R"(_level "$path"
    fi
  done
  # Values and everything after "--" are the user's own words.
  if ((i > CURRENT)) || [[ -n $ended ]]; then
    return 1
  elif [[ $cur == -* ]]; then
    compadd -l -d _option_displays -- "${_options[@]}"
  else
    compadd -l -d _subcommand_displays -- "${_subcommands[@]}"
  fi
}

)" + function +
         " \"$@\"\n";
  return out;
}

}  // namespace generate
