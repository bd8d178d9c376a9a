#include "testrun/runner.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "testrun/backtrace.hpp"
#include "testrun/capture.hpp"
#include "testrun/console_report.hpp"
#include "testrun/console_style.hpp"
#include "testrun/display_text.hpp"
#include "testrun/environment.hpp"
#include "testrun/failure_notice.hpp"
#include "testrun/help.hpp"
#include "testrun/listener_group.hpp"
#include "testrun/listing.hpp"
#include "testrun/logfile_report.hpp"
#include "testrun/options.hpp"
#include "testrun/output_writer.hpp"
#include "testrun/scheduler.hpp"
#include "testrun/selection.hpp"
#include "testrun/thread_count.hpp"
#include "text/utf8.hpp"

namespace testrun {
namespace {

constexpr int failure_status = 101;

constexpr std::string_view logfile_warning = "warning: `--logfile` is deprecated";

int refuse(std::string_view message) {
  write_all(2, "error: " + std::string(message) + "\n");
  return failure_status;
}

int output_failed(const OutputWriter& out) {
  return refuse("io error when listing tests: " + out.error_description());
}

// A closed pipe must be an error we report, not a signal that ends the process.
class IgnoredBrokenPipe {
 public:
  IgnoredBrokenPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoredBrokenPipe() { ::sigaction(SIGPIPE, &previous_, nullptr); }
  IgnoredBrokenPipe(const IgnoredBrokenPipe&) = delete;
  IgnoredBrokenPipe& operator=(const IgnoredBrokenPipe&) = delete;

 private:
  struct sigaction previous_ {};
};

std::string error_text(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

// The runner's own thread fails the way a case does, with a notice that points
// at the check that stopped it.
int stop_main_thread(std::string_view message, std::uint32_t line = __builtin_LINE()) {
  std::vector<void*> backtrace;
  if (backtraces_enabled()) backtrace = capture_backtrace();
  write_all(2, failure_notice({.thread_name = current_thread_name(),
                               .thread_id = current_thread_id(),
                               .where = {"src/testrun/runner.cpp", line, 5},
                               .message = message,
                               .backtrace = &backtrace}));
  return failure_status;
}

bool registry_in_order(std::span<const CaseDescriptor> registry) {
  return std::adjacent_find(registry.begin(), registry.end(), [](const auto& a, const auto& b) {
           return a.name >= b.name;
         }) == registry.end();
}

// What std::thread::hardware_concurrency reports, without a call into the C++
// runtime's shared library for it.
unsigned logical_processors() {
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<unsigned>(count) : 0U;
}

std::string_view format_name(OutputFormat format) {
  return format == OutputFormat::Json ? "json" : "junit";
}

int run_selection(const Options& options, const Selection& selection, const RunnerEnvironment& environment) {
  OutputWriter out(1, stdout);
  std::optional<LogFile> log_file;
  if (options.logfile) {
    if (!out.write(logfile_warning)) return output_failed(out);
    log_file.emplace(*options.logfile);
    if (log_file->error() != 0) {
      return refuse("cannot write the log file '" + display_text(*options.logfile) +
                    "': " + error_text(log_file->error()));
    }
  }

  const auto threads =
      resolve_thread_count(options.test_threads, environment.threads, logical_processors());
  if (const auto* bad = std::get_if<BadThreadCount>(&threads)) return stop_main_thread(bad->message);

  const bool capture = !options.no_capture && !environment.no_capture;
  const ConsoleStyle style(use_colour(options.color, ::isatty(1) == 1, capture, environment));
  PrettyReport pretty(out, style, options.show_output);
  TerseReport terse(out, style, options.show_output);
  ListenerGroup listeners;
  if (options.format == OutputFormat::Terse) {
    listeners.add(terse);
  } else {
    listeners.add(pretty);
  }
  std::optional<OutputWriter> log;
  std::optional<LogfileReport> log_report;
  if (log_file) {
    log.emplace(log_file->fd());
    log_report.emplace(*log);
    listeners.add(*log_report);
  }

  ScheduleSettings settings;
  settings.threads = std::get<std::size_t>(threads);
  settings.capture = capture;
  settings.fail_fast = options.fail_fast;
  settings.filtered_out = selection.filtered_out;

  SuiteFinished summary;
  {
    std::optional<OutputCapture> routing;
    if (capture) routing.emplace();
    summary = run_cases(selection.cases, settings, listeners);
  }
  if (out.failed()) return output_failed(out);
  if (log && log->failed()) {
    return refuse("cannot write the log file '" + display_text(*options.logfile) +
                  "': " + log->error_description());
  }
  return summary.failed == 0 ? 0 : failure_status;
}

}  // namespace

int run_suite(int argc, const char* const* argv, std::span<const CaseDescriptor> registry) {
  const IgnoredBrokenPipe ignored_broken_pipe;
  const RunnerEnvironment environment = read_environment();
  enable_backtraces(environment.backtrace);

  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  const ReadOutcome outcome = read_options(args, environment.development_channel);

  if (const auto* refusal = std::get_if<Refusal>(&outcome)) return refuse(refusal->message);
  if (std::holds_alternative<HelpRequested>(outcome)) {
    const std::string program = argc > 0 && argv[0] != nullptr ? text::repair_utf8(argv[0]) : "...";
    OutputWriter out(1, stdout);
    return out.write(help_text(program)) ? 0 : output_failed(out);
  }
  const Options& options = std::get<Options>(outcome);
  if (options.format == OutputFormat::Json || options.format == OutputFormat::Junit) {
    return refuse("the format \"" + std::string(format_name(options.format)) +
                  "\" is not available in this runner yet");
  }
  if (!registry_in_order(registry)) {
    return refuse("the case registry is not in ascending byte order of names");
  }

  const Selection selection = select_cases(registry, options);
  if (options.list) {
    // A listing has no results to log, so the log file is left alone.
    OutputWriter out(1, stdout);
    if (options.logfile) out.write(logfile_warning);
    out.write(listing_text(selection, options.format));
    return out.failed() ? output_failed(out) : 0;
  }
  return run_selection(options, selection, environment);
}

}  // namespace testrun
