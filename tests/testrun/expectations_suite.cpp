// A suite on the public face that fails on purpose: expectations that let a case go on,
// table cases, fixture cases, and a case named like a function of the file.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "replaced_new.hpp"
#include "testrun/testrun.hpp"

// Set in a forked copy of a case, where any use of the heap ends the copy with status 97.
// ThreadSanitizer's runtime brings its own new and delete, which cannot be replaced: there
// the case runs without the proof, and the test that reads it skips itself.
std::atomic<bool> heap_forbidden{false};

#ifdef REPLACES_NEW
void before_allocation(std::size_t) {
  if (heap_forbidden.load(std::memory_order_relaxed)) {
    constexpr char says[] = "the forked copy used the heap\n";
    [[maybe_unused]] const ssize_t written = ::write(2, says, sizeof says - 1);
    ::_exit(97);
  }
}
#endif

// A copy made by fork() may find the allocator's lock held by a thread it does not
// have: its failing checks must reach their notices without the heap.
TESTRUN_CASE(a_forked_copy_fails_without_the_heap) {
  const pid_t child = ::fork();
  testrun::check_ge(child, 0, "fork");
  if (child == 0) {
    heap_forbidden = true;
    testrun::expect(false, "an expectation longer than a short string keeps in place");
    testrun::expect_near(0.1f, 0.2, 0.01, "numbers of two types");
    testrun::expect_eq(std::numeric_limits<long long>::min(),
                       std::numeric_limits<unsigned long long>::max(),
                       "whole numbers at their ends");
    testrun::expect_eq(0.1f, 0.1, "a float beside a double");
    TESTRUN_CHECK(child != 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) testrun::fail("waitpid failed");
  }
  testrun::check(WIFEXITED(status), "the copy ended by itself");
  testrun::check_eq(WEXITSTATUS(status), 101, "101 for its failures, not 97 for the heap");
}

// A copy whose only failure is an expectation returns from the case: it still ends with
// the failure's status.
TESTRUN_CASE(a_forked_copy_fails_by_an_expectation_alone) {
  const pid_t child = ::fork();
  testrun::check_ge(child, 0, "fork");
  if (child == 0) {
    testrun::expect_eq(1, 2, "the copy's one failure");
    return;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) testrun::fail("waitpid failed");
  }
  testrun::check(WIFEXITED(status), "the copy ended by itself");
  testrun::check_eq(WEXITSTATUS(status), 101, "101 for its failed expectation");
}

TESTRUN_CASE(expects_three) {
  testrun::expect_eq(1 + 1, 3, "the first");  // three: 1
  testrun::expect_lt(5, 4);                   // three: 2
  testrun::expect(false, "the third");        // three: 3
  std::puts("reached the end");
}

TESTRUN_CASE(expects_then_a_check) {
  testrun::expect_ne(2, 2);                  // then: expectation
  testrun::check_eq(std::string("a"), "b");  // then: check
  testrun::expect(false, "never reached");
}

TESTRUN_CASE(expects_on_a_helper) {
  testrun::expect_gt(1, 2, "on the case's thread");
  testrun::HelperThread helper([] { testrun::expect_near(1.0, 2.0, 0.5, "on the helper"); });
  helper.join();
  testrun::expect(false, "after the join");
}

TESTRUN_CASE(expected_to_fail_by_an_expectation, testrun::expected_to_fail("the second")) {
  testrun::expect(false, "the first");
  testrun::expect(false, "the second");
}

// A case may share its name with a function of the file.
std::string_view trim(std::string_view text);
TESTRUN_CASE(trim) { testrun::check_eq(trim("  a "), "a"); }
std::string_view trim(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

struct Split {
  std::string_view name;
  std::string_view text;
  std::size_t words;
};
constexpr Split splits[] = {
    {"empty", "", 0},
    {"one", "a", 1},
    {"wrong", "a b", 3},  // fails, and hides no other row
    {"two", "a b", 2},
    // A control character, or a byte that is not UTF-8, is written by its number, so the
    // name stays one line of valid text; a character that is UTF-8 stays as it is.
    {"two\tby a tab \xff \u00e9", "a b", 2},
};

std::size_t count_words(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (const char c : text) {
    if (c != ' ' && !in_word) ++words;
    in_word = c != ' ';
  }
  return words;
}

TESTRUN_TABLE_CASE(splits_words, splits) { testrun::check_eq(count_words(row.text), row.words); }

// Rows without a name take their index, as many digits as the last one has.
constexpr int squares[] = {0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100};
TESTRUN_TABLE_CASE(squares_are_squares, squares) {
  int root = 0;
  while (root * root < row) ++root;
  testrun::check_eq(root * root, row);
}

// Tables whose row counts sit at the edges of a number's digits: 10 rows need one, 11
// and 100 two.
constexpr std::array<int, 10> ten_rows{};
TESTRUN_TABLE_CASE(rows_of_ten, ten_rows) { testrun::check_eq(row, 0); }
constexpr std::array<int, 100> hundred_rows{};
TESTRUN_TABLE_CASE(rows_of_a_hundred, hundred_rows) { testrun::check_eq(row, 0); }

// Rows whose name is empty take their index, as unnamed rows do, each its own.
struct Labelled {
  std::string_view name;
};
constexpr Labelled partly_named[] = {{""}, {"named"}, {""}};
TESTRUN_TABLE_CASE(partly_named_rows, partly_named) { testrun::check(row.name.size() < 6); }

// A failing case's output whose ASCII run ends at the edges of the slices a report
// escapes the output in (1024 bytes), then one character of two, three or four bytes.
struct AtAnEdge {
  std::size_t run;
  std::string_view character;
};
constexpr AtAnEdge characters_at_edges[] = {
    {1021, "\xc3\xa9"},         {1022, "\xc3\xa9"},         {1023, "\xc3\xa9"},
    {1024, "\xc3\xa9"},         {1021, "\xe2\x82\xac"},     {1022, "\xe2\x82\xac"},
    {1023, "\xe2\x82\xac"},     {1024, "\xe2\x82\xac"},     {1021, "\xf0\x9f\x98\x80"},
    {1022, "\xf0\x9f\x98\x80"}, {1023, "\xf0\x9f\x98\x80"}, {1024, "\xf0\x9f\x98\x80"},
    {2045, "\xc3\xa9"},         {2046, "\xc3\xa9"},         {2047, "\xc3\xa9"},
    {2046, "\xe2\x82\xac"},     {2047, "\xe2\x82\xac"},     {2045, "\xf0\x9f\x98\x80"},
    {2046, "\xf0\x9f\x98\x80"}, {2047, "\xf0\x9f\x98\x80"}, {2048, "\xf0\x9f\x98\x80"},
};
TESTRUN_TABLE_CASE(character_at_a_slice_edge, characters_at_edges) {
  const std::string run(row.run, 'x');
  std::printf("%s%.*s\n", run.c_str(), static_cast<int>(row.character.size()),
              row.character.data());
  testrun::fail("printed a character at a slice's edge");
}

class Perch {
 public:
  Perch() { std::puts("perch set up"); }
  ~Perch() { std::puts("perch torn down"); }

 protected:
  int messages = 2;
};

TESTRUN_FIXTURE_CASE(Perch, fixture_body_fails) {
  testrun::check_eq(messages, 3);
  std::puts("never printed");
}

TESTRUN_FIXTURE_CASE(Perch, fixture_body_passes) {
  messages += 1;
  testrun::check_eq(messages, 3);
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }
