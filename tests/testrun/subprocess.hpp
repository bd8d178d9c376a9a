#pragma once
// Starting a program with a chosen environment and standard output, and collecting
// what it printed and how it ended.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testrun_test {

/// Where the child's standard output goes.
enum class StdoutTarget { Pipe, Closed, DevFull, ClosedPipe, Terminal };

/// How to start the child.
struct Launch {
  std::vector<std::string> argv;  ///< argv[0] is the program path
  /// Variables to set (a value) or remove (nullopt); TESTRUN_*, NO_COLOR and TERM
  /// are removed from the inherited environment unless set here.
  std::map<std::string, std::optional<std::string>> environment;
  StdoutTarget stdout_target = StdoutTarget::Pipe;
};

/// What the child did.
struct Finished {
  std::string out;  ///< standard output (empty unless it went to a pipe or terminal)
  std::string err;
  int status = -1;  ///< exit status, or 128 + signal number
};

/// Runs the child to its end.
Finished run_process(const Launch& launch);

}  // namespace testrun_test
