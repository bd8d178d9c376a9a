// One argument vector parsed COUNT times, for the per-call figures of the whole-process
// cost script: run it under callgrind once with COUNT and once with 0, and the
// difference divided by COUNT is what one `parse_command_line` costs, record and error
// included, with start-up and exit left out.
//
//   parse_cost COUNT PROGRAM [WORD]...      e.g. parse_cost 1000 corvane send target
//
// Exits 0 whether the vector parses or not (a refused word is measured too); 2 when
// COUNT does not read.

#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/parse.hpp"
#include "text/decimal.hpp"

namespace text = corvane::text;

int main(int argc, char** argv) {
  const text::UnsignedReading count =
      argc > 2 ? text::read_unsigned(argv[1]) : text::UnsignedReading{};
  if (argc <= 2 || count.problem != text::DecimalProblem::None) {
    std::fputs("usage: parse_cost COUNT PROGRAM [WORD]...\n", stderr);
    return 2;
  }
  const std::vector<std::string_view> args(argv + 2, argv + argc);
  for (std::uint64_t i = 0; i < count.value; ++i) {
    // Each result is dropped before the next call, as a caller would: its destruction
    // is part of the cost.
    const corvane::ParseResult<corvane::Cli> result = corvane::parse_command_line(args);
  }
  return 0;
}
