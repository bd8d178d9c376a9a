#pragma once
// Running a built program as a child process and keeping what it printed.

#include <string>
#include <vector>

namespace cli_parse_test {

/// How a child process ended and what it wrote.
struct ProgramRun {
  int status = -1;  ///< the exit status; -1 when the child did not exit normally
  std::string out;
  std::string err;
};

/// Runs `program` with `args`, with the runner's own environment variables removed so that
/// a developer's settings cannot change what the run prints.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args);

/// `text` split at its line ends; a final line end starts no further line.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace cli_parse_test
