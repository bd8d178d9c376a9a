#pragma once
// The runner's options as data: names, argument names, help texts, channel.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvane::testrun {

/// Every option the runner reads, one value per table entry.
enum class OptionId : std::uint8_t {
  IncludeIgnored,
  Ignored,
  ForceRunInProcess,
  ExcludeShouldPanic,
  Test,
  Bench,
  List,
  FailFast,
  Help,
  Logfile,
  NoCapture,
  TestThreads,
  Skip,
  Quiet,
  Exact,
  Color,
  Format,
  ShowOutput,
  Unstable,
  ReportTime,
  EnsureTime,
  Shuffle,
  ShuffleSeed,
  NocaptureDeprecated,
};

/// One option: its names, the name of its argument (empty for a flag) and its help.
struct OptionSpec {
  OptionId id;
  char short_name = '\0';            ///< '\0' when the option has no one-letter form
  std::string_view long_name;        ///< empty when the option has no long form
  std::string_view argument;         ///< empty when the option is a flag
  std::string_view help;             ///< may hold several lines; the help layout re-flows it
  bool listed = true;                ///< false for accepted options that help never shows
  bool repeatable = false;           ///< may be given more than once
  bool development_channel = false;  ///< needs `-Z unstable-options`
};

/// Number of entries of the table, one per `OptionId`.
inline constexpr std::size_t option_count = 24;

/// The table, in the order in which help lists the options.
std::span<const OptionSpec> option_table();

/// The entry of `id`.
const OptionSpec& option_spec(OptionId id);

}  // namespace corvane::testrun
