#pragma once
// The single parse entry, and the conversions of parse results into records.

#include <initializer_list>
#include <span>
#include <string_view>

#include "argparse/parse_error.hpp"
#include "argparse/parse_results.hpp"
#include "argparse/result.hpp"
#include "cli/records.hpp"

namespace corvane {

using argparse::ParseError;
using argparse::ParseErrorKind;
using argparse::ParseResults;
template <class T>
using ParseResult = argparse::Result<T>;

/// Parses an argument vector (element 0 is the program) into a `Cli`, or a ParseError.
/// Reads the grammar's constant definitions; never prints, throws or ends the process.
ParseResult<Cli> parse_command_line(std::span<const std::string_view> args);
ParseResult<Cli> parse_command_line(std::initializer_list<std::string_view> args);

/// The parse entry once the parser has run: the parser's outcome turned into a `Cli`.
/// A parser error passes unchanged; a conversion error comes back rendered against a
/// fresh top-level tree, with the file name of `program` (element 0) as program name.
ParseResult<Cli> cli_from_parsed(ParseResult<ParseResults>&& parsed, std::string_view program);

/// The top-level results into a `Cli`; absent command when none of the 27 is selected.
ParseResult<Cli> cli_from_results(ParseResults& results);
/// Takes the selected subcommand out of `results` into a `Commands` value.
ParseResult<Commands> commands_from_results(ParseResults& results);
/// Takes the selected subcommand out of the `live` level's results.
ParseResult<LiveCommands> live_commands_from_results(ParseResults& results);

}  // namespace corvane
