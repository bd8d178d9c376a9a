#pragma once
// The files written from a command outline: a completion script per shell and the
// manual page. Each is a whole file's text.

#include <string>

#include "command_outline.hpp"

namespace generate {

/// A bash script that defines `_<program>` and registers it with `complete -F`.
std::string bash_completion(const CommandOutline& root);
/// A zsh completion function file (`#compdef <program>`), for a directory of $fpath.
std::string zsh_completion(const CommandOutline& root);
/// Fish `complete` commands, for fish's vendor completions directory.
std::string fish_completion(const CommandOutline& root);
/// A manual page in section 1, in the man macro language.
std::string man_page(const CommandOutline& root);

}  // namespace generate
