/*
 * Holds the command-line options as one compile-time table and offers two ways to read it:
 * option_table gives the rows in display order, and option_spec finds a row by its id. The order
 * of the rows is the order of the help screen, independent of the enumerator values, so a second
 * array maps each id to its row. Two static assertions check the table during the build, and the
 * lookup array relies on them. Everything here is constant, so there is no set-up step before the
 * first call.
 */
#include "testrun/options/option_table.hpp"

#include <array>
#include <iterator>

#include "testrun/options/options.hpp"

namespace corvane::testrun {
namespace {

// Help texts keep their own line breaks and indentation; the help layout trims and
// re-flows them, so they are written here the way they read best as source.
// Whether the option needs `-Z unstable-options`, spelled out where a row says it.
constexpr bool development = true;
// Rows are filled by position, so a row that sets a later field such as listed or repeatable must
// first spell out this value and the member pointer before it.
constexpr bool stable = false;

// The member pointer names the Options field tied to a row, and two rows may share one: no-capture
// and the unlisted nocapture both point at no_capture. The format row leaves its argument empty
// and ends its help with a colon because the help layout adds the names and meanings from the
// format table. Runs of spaces inside a help text collapse to one on screen, so "auto   =
// colorize" is shown as "auto = colorize", but each newline still starts a new row.
constexpr OptionSpec table[] = {
    {OptionId::IncludeIgnored, '\0', "include-ignored", "", "Run ignored and not ignored tests",
     &Options::include_ignored},
    {OptionId::Ignored, '\0', "ignored", "", "Run only ignored tests", &Options::ignored},
    {OptionId::ForceRunInProcess, '\0', "force-run-in-process", "",
     "Run every case inside the runner's own process, even when the build ends the "
     "process at the first failure instead of unwinding",
     &Options::force_run_in_process, development},
    {OptionId::ExcludeShouldPanic, '\0', "exclude-should-panic", "",
     "Leave out the cases that are marked as expected to fail", &Options::exclude_should_panic,
     development},
    {OptionId::Test, '\0', "test", "", "Run tests and not benchmarks", &Options::test},
    {OptionId::Bench, '\0', "bench", "", "Run benchmarks instead of tests", &Options::bench},
    {OptionId::List, '\0', "list", "", "List all tests and benchmarks", &Options::list},
    {OptionId::FailFast, '\0', "fail-fast", "", "Don't start new tests after the first failure",
     &Options::fail_fast, development},
    {OptionId::Help, 'h', "help", "", "Display this message"},
    {OptionId::Logfile, '\0', "logfile", "PATH", "Write logs to the specified file (deprecated)"},
    {OptionId::NoCapture, '\0', "no-capture", "",
     "don't capture stdout/stderr of each task, allow printing directly", &Options::no_capture},
    {OptionId::TestThreads, '\0', "test-threads", "n_threads",
     "Number of threads used for running tests in parallel"},
    {OptionId::Skip, '\0', "skip", "FILTER",
     "Skip tests whose names contain FILTER (this flag can be used multiple times)", nullptr,
     stable,
     /*listed=*/true, /*repeatable=*/true},
    {OptionId::Quiet, 'q', "quiet", "",
     "Display one character per test instead of one line. Alias to --format=terse"},
    {OptionId::Exact, '\0', "exact", "", "Exactly match filters rather than by substring",
     &Options::exact},
    {OptionId::Color, '\0', "color", "auto|always|never",
     "Configure coloring of output:\n"
     "            auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "            always = always colorize output;\n"
     "            never  = never colorize output;\n"},
    {OptionId::Format, '\0', "format", "", "Configure formatting of output:", nullptr, stable,
     /*listed=*/true, /*repeatable=*/false, /*values_are_formats=*/true},
    {OptionId::ShowOutput, '\0', "show-output", "", "Show captured stdout of successful tests",
     &Options::show_output},
    {OptionId::Unstable, 'Z', "", "unstable-options",
     "Enable this runner's development-channel flags.\n"
     "            unstable-options = allow experimental features\n"},
    {OptionId::ReportTime, '\0', "report-time", "",
     "Show the execution time of each test.\n"
     "            Warning and critical thresholds can be set per kind of suite through the "
     "environment variables TESTRUN_UNIT_TIME, TESTRUN_INTEGRATION_TIME and TESTRUN_DOC_TIME "
     "in the form variable=WARN_TIME,CRITICAL_TIME (milliseconds, for example 500,2000).\n"
     "            Not available with --format=terse.\n",
     &Options::report_time, development},
    {OptionId::EnsureTime, '\0', "ensure-time", "",
     "Treat exceeding the critical execution-time threshold of a test as a failure.\n"
     "            The thresholds are set per kind of suite through the environment variables "
     "TESTRUN_UNIT_TIME, TESTRUN_INTEGRATION_TIME and TESTRUN_DOC_TIME in the form "
     "variable=WARN_TIME,CRITICAL_TIME (milliseconds, for example 500,2000).\n",
     &Options::ensure_time, development},
    {OptionId::Shuffle, '\0', "shuffle", "", "Run tests in random order", &Options::shuffle,
     development},
    {OptionId::ShuffleSeed, '\0', "shuffle-seed", "SEED",
     "Run tests in random order; seed the random number generator with SEED", nullptr, development},
    {OptionId::NocaptureDeprecated, '\0', "nocapture", "", "Deprecated, use `--no-capture`",
     &Options::no_capture, stable, /*listed=*/false},
};

// Each enumerator has exactly one row and each row a name to be given by; the count
// check alone would let one id's row stand in for another's.
constexpr bool one_named_row_per_option() {
  // Counts the rows seen per id, all starting at zero. Ids serve as array indexes here and in
  // row_of_id, so their values have to run from 0 to option_count - 1.
  std::array<int, option_count> rows_of{};
  for (const OptionSpec& entry : table) {
    const auto index = static_cast<std::size_t>(entry.id);
    // The range test comes first so that the index is valid when the counter is raised. A second
    // row for the same id brings its counter to 2 and fails the check.
    if (index >= option_count || ++rows_of[index] != 1) return false;
    if (entry.long_name.empty() && entry.short_name == '\0') return false;
  }
  return true;
}
// This catches a missing row, which the function above would let through because it looks only at
// rows that exist. With the sizes equal and no id repeated or out of range, every id must have its
// row.
static_assert(std::size(table) == option_count,
              "every OptionId needs its row in the option table, and every row an OptionId");
// Catches what equal sizes can hide: if the Skip row were replaced by a second Quiet row, the
// count would still match, but Quiet would be counted twice.
static_assert(one_named_row_per_option(), "the option table holds one named row per OptionId");

// The row of each id, so that help's order is the table's alone.
constexpr std::array<std::uint8_t, option_count> row_of_id = [] {
  // A slot that was never written would stay 0 and silently lead to the first row, IncludeIgnored;
  // the assertions above rule that out.
  std::array<std::uint8_t, option_count> rows{};
  for (std::size_t row = 0; row < std::size(table); ++row) {
    // Help is the ninth row, so the slot for its id holds 8. The cast to eight bits keeps row
    // numbers only up to 255, so a table of more than 256 rows would need a wider element type.
    rows[static_cast<std::size_t>(table[row].id)] = static_cast<std::uint8_t>(row);
  }
  return rows;
}();

}  // namespace

// The span covers the unlisted rows too, so a caller that displays options has to test listed
// itself. It views static storage and stays valid for the whole run.
std::span<const OptionSpec> option_table() { return table; }

// Two array reads, with no search. An id outside the enumerated range makes at() throw
// std::out_of_range instead of reading past the array; the returned reference points into the
// static table and never expires.
const OptionSpec& option_spec(OptionId id) {
  return table[row_of_id.at(static_cast<std::size_t>(id))];
}

}  // namespace corvane::testrun
