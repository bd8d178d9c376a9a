#pragma once
// The one call a corvane program makes to read its command line: help and errors
// printed where they belong, and the status to exit with. Nothing here ends the process.

#include <optional>
#include <string_view>

#include "cli/records.hpp"

namespace corvane {

/// The exit statuses of a corvane program.
inline constexpr int exit_ok = 0;
inline constexpr int exit_write_failed = 1;
inline constexpr int exit_usage = 2;

/// What a program's command line came to.
struct ProgramCommandLine {
  /// The record to act on; empty when help or an error was printed instead.
  std::optional<Cli> cli;
  /// What `main` returns when `cli` is empty: `exit_ok` after help, `exit_usage` after an
  /// error (or help shown because nothing was given), `exit_write_failed` when help could
  /// not be written.
  int exit_status = exit_ok;
};

/// Parses `argv` (element 0 is the program). Help that was asked for goes to standard
/// output; any other error, and the help shown when a command is given nothing, to
/// standard error. A program that wants a closed pipe reported rather than dying of
/// SIGPIPE ignores that signal first, as the front end does.
ProgramCommandLine read_command_line(int argc, const char* const* argv);

/// Writes `text` and a line end, unless it has one, to standard output: `exit_ok`, or
/// `exit_write_failed` after saying why on standard error.
int print_to_standard_output(std::string_view text);

}  // namespace corvane
