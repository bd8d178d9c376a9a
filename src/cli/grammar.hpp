#pragma once
// The corvane command tree, as data handed to the argument parser.

#include <span>
#include <string_view>

#include "argparse/definition.hpp"

namespace corvane {

/// The complete command definition of the tool. Every call builds a fresh tree.
argparse::Command cli_command();
/// The tree `cli_command` copies: constant data, which the parse entry reads in place.
const argparse::Command& cli_definition();

/// `definition` with the 27 top-level commands appended as subcommands, in table order.
argparse::Command add_commands(argparse::Command definition);

/// `definition` with the 14 subcommands of `live` appended, in their order.
argparse::Command add_live_commands(argparse::Command definition);

/// Whether `name` is exactly one of the 27 top-level command names (aliases and the
/// built-in `help` are not).
bool is_command_name(std::string_view name);

/// The 27 top-level command definitions in table order: the subcommands that
/// `add_commands` appends. The conversion matches recorded names against them.
std::span<const argparse::Command> command_table();

/// The 14 subcommand definitions of `live`, in their order.
std::span<const argparse::Command> live_command_table();

}  // namespace corvane
