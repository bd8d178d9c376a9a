#pragma once
// Reading and validating the runner's command line, without running anything.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "testrun/reporters/console_style.hpp"
#include "testrun/reporters/format_table.hpp"

namespace corvane::testrun {

/// A command line that was read and validated.
struct Options {
  std::vector<std::string> filters;
  std::vector<std::string> skip;
  bool exact = false;
  bool list = false;
  bool ignored = false;
  bool include_ignored = false;
  bool show_output = false;
  bool no_capture = false;  ///< `--no-capture` or `--nocapture`
  bool bench = false;
  bool test = false;
  std::optional<std::size_t> test_threads;
  std::optional<std::string> logfile;
  ColorChoice color = ColorChoice::Auto;
  OutputFormat format = OutputFormat::Pretty;
  // Development channel, accepted only with `-Z unstable-options`.
  bool unstable_options = false;
  bool force_run_in_process = false;
  bool exclude_should_panic = false;
  bool fail_fast = false;
  bool report_time = false;
  bool ensure_time = false;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
};

/// `-h` or `--help` was given and the option syntax is sound.
struct HelpRequested {};

/// The command line is refused; shown as "error: " and `message`.
struct Refusal {
  std::string message;
};

/// What reading a command line comes to.
using ReadOutcome = std::variant<Options, HelpRequested, Refusal>;

/// Reads `args` (the words after the program name). `development_channel` is the
/// state of the development-channel switch, which allows `-Z`. Never throws for
/// any input, never touches the process state.
ReadOutcome read_options(std::span<const std::string_view> args, bool development_channel);

}  // namespace corvane::testrun
