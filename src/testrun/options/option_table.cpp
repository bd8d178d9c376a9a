#include "testrun/options/option_table.hpp"

#include <array>

namespace corvane::testrun {
namespace {

// Help texts keep their own line breaks and indentation; the help layout trims and
// re-flows them, so they are written here the way they read best as source.
constexpr std::array<OptionSpec, option_count> table{{
    {OptionId::IncludeIgnored, '\0', "include-ignored", "", "Run ignored and not ignored tests"},
    {OptionId::Ignored, '\0', "ignored", "", "Run only ignored tests"},
    {OptionId::ForceRunInProcess, '\0', "force-run-in-process", "",
     "Run every case inside the runner's own process, even when the build ends the "
     "process at the first failure instead of unwinding",
     true, false, true},
    {OptionId::ExcludeShouldPanic, '\0', "exclude-should-panic", "",
     "Leave out the cases that are marked as expected to fail", true, false, true},
    {OptionId::Test, '\0', "test", "", "Run tests and not benchmarks"},
    {OptionId::Bench, '\0', "bench", "", "Run benchmarks instead of tests"},
    {OptionId::List, '\0', "list", "", "List all tests and benchmarks"},
    {OptionId::FailFast, '\0', "fail-fast", "", "Don't start new tests after the first failure",
     true, false, true},
    {OptionId::Help, 'h', "help", "", "Display this message"},
    {OptionId::Logfile, '\0', "logfile", "PATH", "Write logs to the specified file (deprecated)"},
    {OptionId::NoCapture, '\0', "no-capture", "",
     "don't capture stdout/stderr of each task, allow printing directly"},
    {OptionId::TestThreads, '\0', "test-threads", "n_threads",
     "Number of threads used for running tests in parallel"},
    {OptionId::Skip, '\0', "skip", "FILTER",
     "Skip tests whose names contain FILTER (this flag can be used multiple times)", true, true},
    {OptionId::Quiet, 'q', "quiet", "",
     "Display one character per test instead of one line. Alias to --format=terse"},
    {OptionId::Exact, '\0', "exact", "", "Exactly match filters rather than by substring"},
    {OptionId::Color, '\0', "color", "auto|always|never",
     "Configure coloring of output:\n"
     "            auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "            always = always colorize output;\n"
     "            never  = never colorize output;\n"},
    {OptionId::Format, '\0', "format", "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "            pretty = Print verbose output;\n"
     "            terse  = Display one character per test;\n"
     "            json   = Output a json document;\n"
     "            junit  = Output a JUnit document\n"},
    {OptionId::ShowOutput, '\0', "show-output", "", "Show captured stdout of successful tests"},
    {OptionId::Unstable, 'Z', "", "unstable-options",
     "Enable this runner's development-channel flags.\n"
     "            unstable-options = allow experimental features\n"},
    {OptionId::ReportTime, '\0', "report-time", "",
     "Show the execution time of each test.\n"
     "            Warning and critical thresholds can be set per kind of suite through the "
     "environment variables TESTRUN_UNIT_TIME, TESTRUN_INTEGRATION_TIME and TESTRUN_DOC_TIME "
     "in the form variable=WARN_TIME,CRITICAL_TIME (milliseconds, for example 500,2000).\n"
     "            Not available with --format=terse.\n",
     true, false, true},
    {OptionId::EnsureTime, '\0', "ensure-time", "",
     "Treat exceeding the critical execution-time threshold of a test as a failure.\n"
     "            The thresholds are set per kind of suite through the environment variables "
     "TESTRUN_UNIT_TIME, TESTRUN_INTEGRATION_TIME and TESTRUN_DOC_TIME in the form "
     "variable=WARN_TIME,CRITICAL_TIME (milliseconds, for example 500,2000).\n",
     true, false, true},
    {OptionId::Shuffle, '\0', "shuffle", "", "Run tests in random order", true, false, true},
    {OptionId::ShuffleSeed, '\0', "shuffle-seed", "SEED",
     "Run tests in random order; seed the random number generator with SEED", true, false, true},
    {OptionId::NocaptureDeprecated, '\0', "nocapture", "", "Deprecated, use `--no-capture`", false},
}};

}  // namespace

std::span<const OptionSpec> option_table() { return table; }

// Entries stand in the order of their ids, so an id is its entry's index.
const OptionSpec& option_spec(OptionId id) { return table.at(static_cast<std::size_t>(id)); }

}  // namespace corvane::testrun
