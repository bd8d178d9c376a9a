#pragma once
// Running one case of the grammar suite on a stand-in parse entry, and what became of it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/parse.hpp"
#include "cli/records.hpp"

namespace cli_parse_test {

/// Where and how a case stopped.
struct Stop {
  std::string message;
  std::string path;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  friend bool operator==(const Stop&, const Stop&) = default;
};

/// A stop in the suite's source file at `line`:`column`.
Stop stop_at(std::string message, std::uint32_t line, std::uint32_t column);

void PrintTo(const Stop& stop, std::ostream* out);

/// What a case did: no stop when it passed, and the argument vector it parsed.
struct CaseOutcome {
  std::optional<Stop> stop;
  std::vector<std::string> args;
};

/// Runs the named case on a parse entry that hands back `canned`, whatever it is given.
CaseOutcome run_case(std::string_view name, corvane::ParseResult<corvane::Cli> canned);

/// A parse result carrying `command`.
corvane::ParseResult<corvane::Cli> with(corvane::Commands command);

/// The equality check's message for these two renderings.
std::string equality_message(std::string_view left, std::string_view right);

}  // namespace cli_parse_test
