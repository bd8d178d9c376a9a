// The built suite in conditions a user's machine may impose: many or few threads,
// long chains of runs with random selections, standard output that cannot be written,
// a log file that cannot be opened, and a command line of 100,000 filters.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/subprocess.hpp"

namespace {

using test_support::Finished;
using test_support::Launch;
using test_support::lines_of;
using test_support::StdoutTarget;
using Environment = std::map<std::string, std::optional<std::string>>;

// Kept by hand and checked against the suite's own listing in the first test; summary_for()
// subtracts from it to get the filtered-out count.
constexpr std::size_t registry_size = 43;

Finished suite(std::vector<std::string> args, Environment environment = {},
               StdoutTarget target = StdoutTarget::Pipe) {
  // The program's path becomes the first word of the command line, so callers pass only what
  // follows it.
  args.insert(args.begin(), CLI_PARSE_PROGRAM);
  Launch launch;
  launch.argv = std::move(args);
  launch.environment = std::move(environment);
  launch.stdout_target = target;
  return test_support::run_process(launch);
}

// The registry as the suite lists it, read once; every expectation below is computed
// from these names, not from the runner's own selection code.
const std::vector<std::string>& registry_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> listed;
    // Only lines ending in ": test" name a case; the six characters of that ending are cut off,
    // and other lines are passed over.
    for (const std::string& line : lines_of(suite({"--list", "-q"}).out)) {
      if (line.ends_with(": test")) listed.push_back(line.substr(0, line.size() - 6));
    }
    return listed;
  }();
  return names;
}

// One selection in two uses: the tests turn it into arguments for the suite, and
// expected_selection() works out from it what must run.
struct Request {
  std::vector<std::string> filters;
  std::vector<std::string> skip;
  bool exact = false;
};

// `exact` governs filters and skips alike. Without it, a pattern matches anywhere in the name.
bool matches(const std::string& name, const std::string& pattern, bool exact) {
  return exact ? name == pattern : name.find(pattern) != std::string::npos;
}

std::set<std::string> expected_selection(const Request& request) {
  std::set<std::string> selected;
  for (const std::string& name : registry_names()) {
    // With no filters every case starts out chosen; otherwise one matching filter is enough. Skips
    // are applied last and win: filter "send" with skip "parse_send" leaves out parse_send
    // although the filter matches it.
    bool chosen = request.filters.empty();
    for (const std::string& filter : request.filters)
      chosen = chosen || matches(name, filter, request.exact);
    for (const std::string& skip : request.skip)
      chosen = chosen && !matches(name, skip, request.exact);
    if (chosen) selected.insert(name);
  }
  return selected;
}

/// What a run printed, reduced to what must not depend on threads or timing.
struct Observed {
  // A set, because the order in which cases finish changes with the number of threads.
  std::set<std::string> passed;
  std::size_t failed_lines = 0;
  std::string header;
  std::string summary;  ///< the summary line without its time
};

Observed observe(const std::string& out) {
  // Static, so that the patterns are compiled once and not again for each of the many runs
  // observed.
  static const std::regex result_line(R"(^test (\S+) \.\.\. (ok|FAILED)$)");
  static const std::regex summary_line(R"(^(test result: .*); finished in [0-9]+\.[0-9]{2}s$)");
  Observed observed;
  const std::vector<std::string> lines = lines_of(out);
  // The header is found by position, as the second line. Shorter output leaves it empty, which
  // never equals what header_for() gives, so the run is reported.
  if (lines.size() > 1) observed.header = lines[1];
  std::smatch match;
  for (const std::string& line : lines) {
    if (std::regex_match(line, match, result_line)) {
      if (match[2] == "ok") {
        observed.passed.insert(match[1]);
      } else {
        ++observed.failed_lines;
      }
    } else if (std::regex_match(line, match, summary_line)) {
      observed.summary = match[1];
    }
  }
  return observed;
}

// Only a count of 1 takes the singular: "running 1 test", but "running 0 tests".
std::string header_for(std::size_t count) {
  return "running " + std::to_string(count) + (count == 1 ? " test" : " tests");
}

// Assumes that every selected case passes and that all others are filtered out. With 3 passed the
// line must say 43 - 3 = 40 filtered out.
std::string summary_for(std::size_t passed) {
  return "test result: ok. " + std::to_string(passed) +
         " passed; 0 failed; 0 ignored; 0 measured; " + std::to_string(registry_size - passed) +
         " filtered out";
}

// Returns a description of every difference, empty when the run is as expected.
std::string check_run(const Finished& run, const std::set<std::string>& expected) {
  // Differences are collected, not returned at the first one, so a failure shows everything that
  // went wrong together.
  const Observed observed = observe(run.out);
  std::ostringstream problems;
  if (run.status != 0) problems << "status " << run.status << "; ";
  if (observed.passed != expected) problems << "passed set differs; ";
  if (observed.failed_lines != 0) problems << observed.failed_lines << " FAILED lines; ";
  if (observed.header != header_for(expected.size()))
    problems << "header '" << observed.header << "'; ";
  if (observed.summary != summary_for(expected.size()))
    problems << "summary '" << observed.summary << "'; ";
  // The full output is added only when a difference was found; a matching run must return an empty
  // text, since callers test for exactly that.
  if (!problems.str().empty()) problems << "\nstdout:\n" << run.out << "\nstderr:\n" << run.err;
  return problems.str();
}

TEST(HostileEnvironment, TheRegistryListsAllCases) {
  ASSERT_EQ(registry_names().size(), registry_size);
}

TEST(HostileEnvironment, ManyOrOneThreadRunEveryCase) {
  struct Row {
    std::string what;
    std::vector<std::string> args;
    Environment environment;
  };
  const Row rows[] = {
      {"64 threads by option", {"--test-threads", "64"}, {}},
      {"1 thread by option", {"--test-threads", "1"}, {}},
      {"64 threads by variable", {}, {{"TESTRUN_THREADS", "64"}}},
      {"1 thread by variable", {}, {{"TESTRUN_THREADS", "1"}}},
  };
  const std::set<std::string> all(registry_names().begin(), registry_names().end());
  // The set would swallow a name listed twice, so its size is checked again here, after the list's
  // own size was checked in the test above.
  ASSERT_EQ(all.size(), registry_size);
  for (const Row& row : rows) {
    EXPECT_EQ(check_run(suite(row.args, row.environment), all), "") << row.what;
  }
}

// A part of a registered name, sometimes the whole name, sometimes a word no name has.
std::string random_pattern(std::mt19937& random, bool exact) {
  const std::vector<std::string>& names = registry_names();
  const std::string& name =
      names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(random)];
  // Kind 0 gives a word meant to match nothing. Kinds 1 and 2 give the whole name, as does every
  // other kind in exact mode, where a fragment would select next to nothing.
  const int kind = std::uniform_int_distribution<int>(0, 9)(random);
  if (kind == 0) return "nosuchcase";
  if (exact || kind < 3) return name;
  // The start stays inside the name and the length within what follows it, so the part is never
  // empty and never runs past the end. For parse_send and start 6 the length is 1 to 4, and 4
  // gives "send".
  const std::size_t start = std::uniform_int_distribution<std::size_t>(0, name.size() - 1)(random);
  const std::size_t length =
      std::uniform_int_distribution<std::size_t>(1, name.size() - start)(random);
  return name.substr(start, length);
}

TEST(HostileEnvironment, RandomRunsSelectTheSameCasesAsTheRules) {
  // The fixed seed makes every execution draw the same runs with a given standard library, so a
  // reported run can be repeated.
  std::mt19937 random(20261215);
  std::size_t mismatches = 0;
  for (int run_index = 0; run_index < RANDOM_RUNS; ++run_index) {
    Request request;
    request.exact = std::uniform_int_distribution<int>(0, 3)(random) == 0;
    const int filters = std::uniform_int_distribution<int>(0, 3)(random);
    for (int i = 0; i < filters; ++i)
      request.filters.push_back(random_pattern(random, request.exact));
    const int skips = std::uniform_int_distribution<int>(0, 2)(random);
    for (int i = 0; i < skips; ++i) request.skip.push_back(random_pattern(random, request.exact));

    const std::string threads = std::to_string(std::uniform_int_distribution<int>(1, 64)(random));
    std::vector<std::string> args;
    Environment environment;
    // The thread count goes in by option or by variable, never both, so both ways are exercised
    // over the runs.
    if (std::uniform_int_distribution<int>(0, 1)(random) == 0) {
      args = {"--test-threads", threads};
    } else {
      environment["TESTRUN_THREADS"] = threads;
    }
    if (request.exact) args.emplace_back("--exact");
    for (const std::string& skip : request.skip) args.push_back("--skip=" + skip);
    // Ends the options, so that what follows is read as filters.
    args.emplace_back("--");
    args.insert(args.end(), request.filters.begin(), request.filters.end());

    const std::string problems = check_run(suite(args, environment), expected_selection(request));
    if (!problems.empty()) {
      ADD_FAILURE() << "run " << run_index << ": " << testing::PrintToString(args)
                    << (environment.empty() ? "" : " TESTRUN_THREADS=" + threads) << ": "
                    << problems;
      if (++mismatches == 5) break;  // a broken selection would otherwise print a thousand runs
    }
  }
}

TEST(HostileEnvironment, UnwritableStandardOutputIsAnErrorNotASignal) {
  struct Row {
    StdoutTarget target;
    int error;
  };
  // Each target is paired with the error that writing to it must give. For the closed pipe, status
  // 101 with a message also shows that the program was not killed by SIGPIPE.
  const Row rows[] = {{StdoutTarget::Closed, EBADF},
                      {StdoutTarget::DevFull, ENOSPC},
                      {StdoutTarget::ClosedPipe, EPIPE}};
  for (const Row& row : rows) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"--test-threads", "1"}, {"--list"}}) {
      const Finished run = suite(args, {}, row.target);
      EXPECT_EQ(run.status, 101) << std::strerror(row.error) << " " << testing::PrintToString(args);
      // The same sentence is expected for all three command lines, including the two that run
      // cases and do not list them.
      EXPECT_EQ(run.err, "error: io error when listing tests: " +
                             std::string(std::strerror(row.error)) + "\n")
          << std::strerror(row.error) << " " << testing::PrintToString(args);
    }
  }
}

TEST(HostileEnvironment, AnUnwritableLogFileIsRefusedByName) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("cli_parse_log_" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  struct Row {
    std::string path;
    int error;
  };
  // The first path is the directory just created, which cannot be opened as a file; the second has
  // a parent that does not exist.
  const Row rows[] = {{directory.string(), EISDIR},
                      {(directory / "missing" / "run.log").string(), ENOENT}};
  for (const Row& row : rows) {
    const Finished run = suite({"--logfile", row.path});
    EXPECT_EQ(run.status, 101) << row.path;
    EXPECT_EQ(run.err, "error: cannot write the log file '" + row.path +
                           "': " + std::strerror(row.error) + "\n");
    EXPECT_EQ(run.out, "warning: `--logfile` is deprecated\n") << "no case may run: " << run.out;
  }
  std::filesystem::remove_all(directory);
}

// Upper case, so that no made-up word can be part of a registered name; short, so
// that 100,000 of them with their pointers fit in 1.4 MB of argument space (Linux
// allows 2 MB with the usual stack limit; the test says so plainly where it is less).
std::string made_up_word(int number) {
  // Writes the digits in base 36, lowest first, so different numbers give different words: 0 gives
  // "Q0" and 36 gives "Q01". Numbers below 100,000 need at most four digits, hence at most five
  // characters. `number` must not be negative.
  std::string word = "Q";
  do {
    word += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[number % 36];
    number /= 36;
  } while (number != 0);
  return word;
}

TEST(HostileEnvironment, HundredThousandFiltersSelectCorrectly) {
  struct Row {
    std::string what;
    bool exact;
    std::vector<std::string> real;  ///< filters that do select something, among the made-up ones
  };
  const Row rows[] = {
      {"substrings", false, {"parse_live_st", "reject_"}},
      {"exact names", true, {"parse_send", "parse_doctor_fix", "parse_doctor_fi"}},
  };
  for (const Row& row : rows) {
    Request request;
    request.exact = row.exact;
    // Leaves room for the real filters, so that inserting them below brings the total to exactly
    // 100,000.
    for (int i = 0; request.filters.size() < 100'000 - row.real.size(); ++i) {
      request.filters.push_back(made_up_word(i));
    }
    // Spread the real filters so that neither the first nor the last word is the one that matches.
    for (std::size_t i = 0; i < row.real.size(); ++i) {
      // The places are 1, 33,334 and 66,667. Inserting in ascending order leaves the filters
      // already placed where they are.
      request.filters.insert(request.filters.begin() + static_cast<std::ptrdiff_t>(1 + i * 33'333),
                             row.real[i]);
    }
    ASSERT_EQ(request.filters.size(), 100'000u);

    std::vector<std::string> args;
    if (row.exact) args.emplace_back("--exact");
    // No "--" is needed before these filters, as none of them begins with a hyphen.
    args.insert(args.end(), request.filters.begin(), request.filters.end());
    std::size_t argument_bytes = 0;
    // Each argument costs its characters, a terminating zero and a pointer: a five-character word
    // takes 5 + 1 + 8 = 14 bytes with 64-bit pointers. The environment shares the same space, so
    // it is counted too.
    for (const std::string& arg : args) argument_bytes += arg.size() + 1 + sizeof(char*);
    for (char** entry = environ; *entry != nullptr; ++entry)
      argument_bytes += std::strlen(*entry) + 1 + sizeof(char*);
    // Checked before the launch, so that a small limit is reported as such and not as a wrong
    // selection. The 4096 bytes leave room for what the sum omits, such as the program's path. If
    // sysconf gives -1 for no fixed limit, the cast turns it into the largest size and the check
    // passes.
    ASSERT_LT(argument_bytes + 4096, static_cast<std::size_t>(::sysconf(_SC_ARG_MAX)))
        << "this system's argument space is too small for the test";

    EXPECT_EQ(check_run(suite(args), expected_selection(request)), "") << row.what;
  }
}

}  // namespace
