#pragma once
// The single parse entry.

#include <initializer_list>
#include <span>
#include <string_view>

#include "argparse/parse_error.hpp"
#include "argparse/result.hpp"
#include "cli/records.hpp"

namespace corvane {

using argparse::ParseError;
using argparse::ParseErrorKind;
template <class T>
using ParseResult = argparse::Result<T>;

/// Parses an argument vector (element 0 is the program) into a `Cli`, or a ParseError.
/// Reads the grammar's constant definitions; never prints, throws or ends the process.
ParseResult<Cli> parse_command_line(std::span<const std::string_view> args);
ParseResult<Cli> parse_command_line(std::initializer_list<std::string_view> args);

}  // namespace corvane
