#pragma once
// How an argument is written in usage lines, help listings and messages.

#include <string>

#include "argparse/definition.hpp"

namespace corvane::argparse::detail {

/// A positional as usage shows it: `<ID>` when required, `[MODE]` when not, with "..."
/// after a list (`[SUMMARY]...`).
std::string usage_form(const Arg& arg);

/// An argument as help lists it and messages name it: `-m, --message <MESSAGE>`,
/// `--timeout <TIMEOUT>`, `--all` (flags never show a value name); positionals
/// as in usage.
std::string display_name(const Arg& arg);

}  // namespace corvane::argparse::detail
