#pragma once
// Starting a program with a chosen environment and standard output, and collecting
// what it printed and how it ended. Shared by every test that runs a built program.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

/// Where the child's standard output goes.
enum class StdoutTarget { Pipe, Closed, DevFull, ClosedPipe, Terminal };

/// How to start the child.
struct Launch {
  std::vector<std::string> argv;  ///< argv[0] is the program path, unless `program` is given
  /// Variables to set (a value) or remove (nullopt); TESTRUN_*, NO_COLOR, TERM and the
  /// build system's test variables (shards, JUnit file, filter, fail-fast, premature
  /// exit file, TEST_TMPDIR) are removed from the inherited environment unless set here.
  std::map<std::string, std::optional<std::string>> environment;
  StdoutTarget stdout_target = StdoutTarget::Pipe;
  /// A child still running after this long is killed, so that a hung program fails
  /// its test instead of hanging the whole suite. Generous on purpose: it is a guard
  /// against hangs, never a measure of speed.
  std::chrono::seconds time_limit{300};
  /// The file to run, when argv[0] is to say something else.
  std::optional<std::string> program = std::nullopt;
};

/// What the child did.
struct Finished {
  std::string out;  ///< standard output (empty unless it went to a pipe or terminal)
  std::string err;
  int status = -1;         ///< exit status, or 128 + signal number
  bool timed_out = false;  ///< killed for outliving `Launch::time_limit` (noted in `err` too)
  long peak_memory_kib =
      0;  ///< the largest resident set of the child or of any process it waited for
};

/// Runs the child to its end.
Finished run_process(const Launch& launch);

/// `text` split at its line ends; a final line end starts no further line.
std::vector<std::string> lines_of(const std::string& text);

/// How many times `piece` (not empty) stands in `text`, without overlaps: what a test
/// of output compares with the times a line or block must be shown.
std::size_t occurrences(std::string_view text, std::string_view piece);

/// How many places `piece` starts at in `text`, overlapping ones too: a block that must
/// stand once, and that begins and ends with the same line break, is still counted twice
/// when it is shown twice back to back.
std::size_t overlapping_occurrences(std::string_view text, std::string_view piece);

/// The whole of a file, byte for byte; empty when it cannot be read.
std::string file_contents(const std::string& path);

}  // namespace test_support
