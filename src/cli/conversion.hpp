#pragma once
// The conversions of parse results into records, behind the parse entry. The package
// installs the entry alone; these stand apart so the grammar's own tests can hand them
// results that a parse of the grammar never produces.

#include <string_view>

#include "argparse/parse_results.hpp"
#include "cli/parse.hpp"

namespace corvane {

using argparse::ParseResults;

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
