#include "testrun/options/option_table.hpp"

#include <array>
#include <iterator>

#include "testrun/options/options.hpp"

namespace corvane::testrun {
namespace {

// Help texts keep their own line breaks and indentation; the help layout trims and
// re-flows them, so they are written here the way they read best as source.
constexpr OptionSpec table[] = {
    {.id = OptionId::IncludeIgnored,
     .long_name = "include-ignored",
     .help = "Run ignored and not ignored tests",
     .sets = &Options::include_ignored},
    {.id = OptionId::Ignored,
     .long_name = "ignored",
     .help = "Run only ignored tests",
     .sets = &Options::ignored},
    {.id = OptionId::ForceRunInProcess,
     .long_name = "force-run-in-process",
     .help = "Run every case inside the runner's own process, even when the build ends the "
             "process at the first failure instead of unwinding",
     .development_channel = true,
     .sets = &Options::force_run_in_process},
    {.id = OptionId::ExcludeShouldPanic,
     .long_name = "exclude-should-panic",
     .help = "Leave out the cases that are marked as expected to fail",
     .development_channel = true,
     .sets = &Options::exclude_should_panic},
    {.id = OptionId::Test,
     .long_name = "test",
     .help = "Run tests and not benchmarks",
     .sets = &Options::test},
    {.id = OptionId::Bench,
     .long_name = "bench",
     .help = "Run benchmarks instead of tests",
     .sets = &Options::bench},
    {.id = OptionId::List,
     .long_name = "list",
     .help = "List all tests and benchmarks",
     .sets = &Options::list},
    {.id = OptionId::FailFast,
     .long_name = "fail-fast",
     .help = "Don't start new tests after the first failure",
     .development_channel = true,
     .sets = &Options::fail_fast},
    {.id = OptionId::Help, .short_name = 'h', .long_name = "help", .help = "Display this message"},
    {.id = OptionId::Logfile,
     .long_name = "logfile",
     .argument = "PATH",
     .help = "Write logs to the specified file (deprecated)"},
    {.id = OptionId::NoCapture,
     .long_name = "no-capture",
     .help = "don't capture stdout/stderr of each task, allow printing directly",
     .sets = &Options::no_capture},
    {.id = OptionId::TestThreads,
     .long_name = "test-threads",
     .argument = "n_threads",
     .help = "Number of threads used for running tests in parallel"},
    {.id = OptionId::Skip,
     .long_name = "skip",
     .argument = "FILTER",
     .help = "Skip tests whose names contain FILTER (this flag can be used multiple times)",
     .repeatable = true},
    {.id = OptionId::Quiet,
     .short_name = 'q',
     .long_name = "quiet",
     .help = "Display one character per test instead of one line. Alias to --format=terse"},
    {.id = OptionId::Exact,
     .long_name = "exact",
     .help = "Exactly match filters rather than by substring",
     .sets = &Options::exact},
    {.id = OptionId::Color,
     .long_name = "color",
     .argument = "auto|always|never",
     .help = "Configure coloring of output:\n"
             "            auto   = colorize if stdout is a tty and tests are run on serially "
             "(default);\n"
             "            always = always colorize output;\n"
             "            never  = never colorize output;\n"},
    {.id = OptionId::Format,
     .long_name = "format",
     .help = "Configure formatting of output:",
     .values_are_formats = true},
    {.id = OptionId::ShowOutput,
     .long_name = "show-output",
     .help = "Show captured stdout of successful tests",
     .sets = &Options::show_output},
    {.id = OptionId::Unstable,
     .short_name = 'Z',
     .argument = "unstable-options",
     .help = "Enable this runner's development-channel flags.\n"
             "            unstable-options = allow experimental features\n"},
    {.id = OptionId::ReportTime,
     .long_name = "report-time",
     .help = "Show the execution time of each test.\n"
             "            Warning and critical thresholds can be set per kind of suite through "
             "the environment variables TESTRUN_UNIT_TIME, TESTRUN_INTEGRATION_TIME and "
             "TESTRUN_DOC_TIME in the form variable=WARN_TIME,CRITICAL_TIME (milliseconds, for "
             "example 500,2000).\n"
             "            Not available with --format=terse.\n",
     .development_channel = true,
     .sets = &Options::report_time},
    {.id = OptionId::EnsureTime,
     .long_name = "ensure-time",
     .help = "Treat exceeding the critical execution-time threshold of a test as a failure.\n"
             "            The thresholds are set per kind of suite through the environment "
             "variables TESTRUN_UNIT_TIME, TESTRUN_INTEGRATION_TIME and TESTRUN_DOC_TIME in the "
             "form variable=WARN_TIME,CRITICAL_TIME (milliseconds, for example 500,2000).\n",
     .development_channel = true,
     .sets = &Options::ensure_time},
    {.id = OptionId::Shuffle,
     .long_name = "shuffle",
     .help = "Run tests in random order",
     .development_channel = true,
     .sets = &Options::shuffle},
    {.id = OptionId::ShuffleSeed,
     .long_name = "shuffle-seed",
     .argument = "SEED",
     .help = "Run tests in random order; seed the random number generator with SEED",
     .development_channel = true},
    {.id = OptionId::NocaptureDeprecated,
     .long_name = "nocapture",
     .help = "Deprecated, use `--no-capture`",
     .listed = false,
     .sets = &Options::no_capture},
};

// Each enumerator has exactly one row and each row a name to be given by; the count
// check alone would let one id's row stand in for another's.
constexpr bool one_named_row_per_option() {
  std::array<int, option_count> rows_of{};
  for (const OptionSpec& entry : table) {
    const auto index = static_cast<std::size_t>(entry.id);
    if (index >= option_count || ++rows_of[index] != 1) return false;
    if (entry.long_name.empty() && entry.short_name == '\0') return false;
  }
  return true;
}
static_assert(std::size(table) == option_count,
              "every OptionId needs its row in the option table, and every row an OptionId");
static_assert(one_named_row_per_option(), "the option table holds one named row per OptionId");

// The row of each id, so that help's order is the table's alone.
constexpr std::array<std::uint8_t, option_count> row_of_id = [] {
  std::array<std::uint8_t, option_count> rows{};
  for (std::size_t row = 0; row < std::size(table); ++row) {
    rows[static_cast<std::size_t>(table[row].id)] = static_cast<std::uint8_t>(row);
  }
  return rows;
}();

}  // namespace

std::span<const OptionSpec> option_table() { return table; }

const OptionSpec& option_spec(OptionId id) {
  return table[row_of_id.at(static_cast<std::size_t>(id))];
}

}  // namespace corvane::testrun
