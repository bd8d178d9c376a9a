#pragma once
// The entries the engine adds to every tree: the `-h/--help` flag on every command and
// the `help` subcommand on every command that has subcommands.

#include <string_view>

#include "argparse/definition.hpp"

namespace corvane::argparse::detail {

inline constexpr std::string_view help_long_name = "help";
inline constexpr char help_short_name = 'h';
inline constexpr std::string_view help_flag_help = "Print help";

/// The built-in help flag, as help texts list it.
inline constexpr Arg help_flag =
    Arg::flag("help", help_long_name, "HELP").with_short(help_short_name).with_help(help_flag_help);

inline constexpr Arg help_command_args[] = {
    Arg::positional("subcommand", "COMMAND")
        .with_action(Action::Append)
        .with_count(0, ValueCount::unbounded)
        .with_help("Print help for the subcommand(s)"),
};

/// The built-in `help` subcommand: its values name the (nested) subcommand to describe.
/// The engine tells it apart from declared commands by its address.
inline constexpr Command help_command =
    Command("help")
        .with_about("Print this message or the help of the given subcommand(s)")
        .with_args(help_command_args);

}  // namespace corvane::argparse::detail
