#pragma once
// The single entry of the engine: an argument vector read against a command tree.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "argparse/definition.hpp"
#include "argparse/parse_results.hpp"
#include "argparse/result.hpp"

namespace corvane::argparse {

/// Parses `args` (element 0 names the program and is not matched) against `root`.
/// Never prints, throws or ends the process; help comes back as a ParseError of kind
/// HelpRequested or HelpOnEmpty. Runs in time linear in the number of words.
Result<ParseResults> parse(const Command& root, std::span<const std::string_view> args);

/// Definition mistakes of a tree (duplicate names, a default that does not read as its
/// type, a group member that is not declared, ...), one line each; empty when sound.
std::vector<std::string> validate(const Command& root);

/// The file name part of a program path ("build/bin/corvane" -> "corvane").
std::string_view program_name(std::string_view argv0);

}  // namespace corvane::argparse
