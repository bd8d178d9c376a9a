#pragma once
// The runner's options as data: one row each, from which the reading, the help and its
// order all follow. A new option is its enumerator and its row (and, for a plain switch,
// its member of `Options`); an enumerator without its row stops the build.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvane::testrun {

struct Options;

/// Every option the runner reads. The order is the code's only; help follows the table's.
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
  Count,  ///< not an option: the number of those above, for the check that each has its row
};

/// How many options there are.
inline constexpr std::size_t option_count = static_cast<std::size_t>(OptionId::Count);

/// One option: its names, the name of its argument (empty for a flag) and its help.
struct OptionSpec {
  OptionId id;
  char short_name = '\0';        ///< '\0' when the option has no one-letter form
  std::string_view long_name{};  ///< empty when the option has no long form
  std::string_view argument{};   ///< empty for a flag or one whose values are the formats
  std::string_view help{};       ///< may hold several lines; the help layout re-flows it
  /// For a plain switch, the member of `Options` that it sets; null for the options
  /// whose reading is more than that.
  bool Options::*sets = nullptr;
  bool development_channel = false;  ///< needs `-Z unstable-options`
  bool listed = true;                ///< false for accepted options that help never shows
  bool repeatable = false;           ///< may be given more than once
  /// The values are the format table's names: the argument and the list of values in
  /// help are made from it, after `help`.
  bool values_are_formats = false;

  /// Whether the option takes an argument.
  constexpr bool takes_argument() const { return !argument.empty() || values_are_formats; }
};

/// The table, in the order in which help lists the options.
std::span<const OptionSpec> option_table();

/// The entry of `id`.
const OptionSpec& option_spec(OptionId id);

}  // namespace corvane::testrun
