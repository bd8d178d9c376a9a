// An example suite: a small word splitter and the corvane grammar, checked by cases that
// register themselves. One case fails on purpose, to show a failing check's message.

#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostic_text.hpp"
#include "cli/parse.hpp"
#include "testrun/matchers.hpp"
#include "testrun/testrun.hpp"

namespace argparse = corvane::argparse;

namespace {

// What the suite tests: the words of a line, split at spaces.
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) words.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

TESTRUN_CASE(splits_at_spaces) {
  const std::vector<std::string> words = words_of("perch  poll send");
  testrun::check_eq(words.size(), 3);
  testrun::check_eq(words[0], "perch");
  testrun::check_ne(words[1], words[2]);
}

// One case per row, each named after its row: splits_words::empty, ...
struct Split {
  std::string_view name;
  std::string_view line;
  std::size_t words;
};
constexpr Split splits[] = {
    {"empty", "", 0},
    {"one_word", "perch", 1},
    {"runs_of_spaces", "  a   b ", 2},
};
TESTRUN_TABLE_CASE(splits_words, splits) {
  testrun::check_eq(words_of(row.line).size(), row.words, row.line);
}

// Built before the body and torn down after it, also when a check in the body fails.
class History {
 protected:
  History() { lines.push_back("perch me"); }
  ~History() { lines.clear(); }
  std::vector<std::string> lines;
};
TESTRUN_FIXTURE_CASE(History, reads_a_history) {
  lines.push_back("poll me --timeout 5");
  testrun::check_eq(lines.size(), 2);
  testrun::check_eq(words_of(lines.back()),
                    std::vector<std::string>{"poll", "me", "--timeout", "5"});
}

TESTRUN_CASE(compares_orders_distances_and_throws) {
  const std::vector<std::string> words = words_of("send me hello");
  testrun::check_lt(words.size(), 4, "three words at most");
  testrun::check_ge(words[2], "hello");
  testrun::check_near(0.1 + 0.2, 0.3, 1e-12);
  testrun::check_throws<std::out_of_range>([&words] { (void)words.at(3); });
  testrun::check_nothrow([&words] { (void)words.at(2); });
  // Checks that let the case go on: each failure is shown, in order, when it ends.
  testrun::expect_eq(words.front(), "send");
  testrun::expect_ne(words[0], words[1]);
}

// Matchers say what a value should be; a failure shows it in words, and which element.
TESTRUN_CASE(matches_the_words) {
  using testrun::elements_are, testrun::starts_with, testrun::each, testrun::not_;
  const std::vector<std::string> words = words_of("perch poll send");
  testrun::check_that(words, elements_are("perch", starts_with("po"), "send"));
  testrun::check_that(words, each(not_(testrun::is_empty())));
  testrun::check_that(words_of("a b").size(), testrun::near_relative(2.0, 1e-9));
}

// Shown with any failure in the loop: which line, and the words split so far.
TESTRUN_CASE(splits_each_line_of_a_history) {
  const std::vector<std::string> history = {"perch me", "poll me", "send you hi"};
  for (const std::string& line : history) {
    const std::vector<std::string> words = words_of(line);
    TESTRUN_CAPTURE(line, words);
    testrun::check_that(words, testrun::has_size(testrun::ge(2)));
  }
}

// The exception a throwing check caught, to look into.
TESTRUN_CASE(says_which_conversion_failed) {
  const std::vector<std::string> words = words_of("poll me --timeout soon");
  const auto error =
      testrun::check_throws<std::invalid_argument>([&words] { (void)std::stoi(words[3]); });
  testrun::check_that(std::string_view(error->what()), testrun::starts_with("stoi"));
}

// Skipped at run time when the machine says there is nothing to try.
TESTRUN_CASE(reads_the_words_of_the_environment) {
  const char* const line = std::getenv("WORD_SUITE_LINE");
  if (line == nullptr) testrun::skip("WORD_SUITE_LINE is not set");
  testrun::check_that(words_of(line), testrun::not_(testrun::is_empty()));
}

TESTRUN_CASE(a_blank_line_has_no_words) {
  testrun::check(words_of("").empty());
  TESTRUN_CHECK(words_of("   ").empty());
}

// Work on another thread is still the case's: its output and its checks count.
TESTRUN_CASE(counts_on_a_helper_thread) {
  std::size_t counted = 0;
  testrun::HelperThread helper([&counted] { counted = words_of("a b c d").size(); });
  helper.join();
  testrun::check_eq(counted, 4);
}

TESTRUN_CASE(parses_a_corvane_command_line) {
  const auto parsed =
      corvane::parse_command_line({"corvane", "live", "signoff", "me", "yes", "-m", "done"});
  if (!parsed) testrun::fail(parsed.error().rendered());
  testrun::check_eq(
      corvane::diagnostic_text(*parsed.value().command),
      R"(Live { command: Signoff { id: "me", has_psyche: Some("yes"), message: Some("done") } })");
}

TESTRUN_CASE(refuses_an_unknown_option) {
  const auto parsed = corvane::parse_command_line({"corvane", "poll", "me", "--verbose"});
  testrun::check(!parsed);
  testrun::check_eq(argparse::to_string(parsed.error().kind()), "UnknownArgument");
  // Reading a value that is not there throws, and fails only the case that does it.
  testrun::check_throws<argparse::BadResultAccess>([&parsed] { (void)parsed.value(); });
}

// Sections share what stands before them: the body runs once per leaf section, from the
// top, so each leaf starts from the words as split. Its tag is a CTest label too:
// `ctest -L slow`.
TESTRUN_CASE(takes_words_away, testrun::tags("slow")) {
  std::vector<std::string> words = words_of("poll me --timeout 5");
  TESTRUN_SECTION("keeps every word") { testrun::check_eq(words.size(), 4); }
  TESTRUN_SECTION("after the last is taken") {
    words.pop_back();
    TESTRUN_SECTION("the option is last") { testrun::check_eq(words.back(), "--timeout"); }
    TESTRUN_SECTION("the name is second") { testrun::check_eq(words[1], "me"); }
  }
}

// One case per type, named by it: counts_in::std::string, counts_in::std::string_view.
TESTRUN_TEMPLATE_CASE(counts_in, Text, (std::string, std::string_view)) {
  const Text line = "perch poll";
  testrun::check_eq(words_of(line).size(), 2);
}

// How code ends its process, checked in a child of the case's: an exit with a status,
// a signal, or any abnormal end, each with what it wrote to standard error.
TESTRUN_CASE(ends_the_process_when_told, testrun::tags("slow", "death")) {
  testrun::check_exits(
      2,
      [] {
        std::fputs("unknown word\n", stderr);
        std::exit(2);
      },
      "unknown word");
  testrun::check_signals(SIGABRT, [] { std::abort(); });
  testrun::check_dies([] { std::_Exit(1); });
}

TESTRUN_CASE(splits_at_tabs, testrun::ignored("tabs are not separators yet")) {
  testrun::check_eq(words_of("a\tb").size(), 2);
}

// A known gap, recorded as a case that must fail, and with this text in its message.
TESTRUN_CASE(keeps_quoted_words_together, testrun::expected_to_fail("left: 3")) {
  testrun::check_eq(words_of("say \"hello world\"").size(), 2);
}

// Fails on purpose: the message shows both sides, at this check's line and column.
TESTRUN_CASE(shows_both_sides) { testrun::check_eq(words_of("two words").size(), 3); }

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }
