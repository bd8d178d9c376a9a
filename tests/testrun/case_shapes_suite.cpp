// Cases of every shape beside the plain one: sections, template cases, tagged cases and
// death checks, passing and failing. A failing check ends with a comment naming its
// case, which is how the test finds the check's place.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testrun/matchers.hpp"
#include "testrun/testrun.hpp"

namespace {

// How often the fixture below was built and torn down, across its case's runs; only
// that case's thread touches them.
int fixtures_built = 0;
int fixtures_gone = 0;

struct Counted {
  Counted() { ++fixtures_built; }
  ~Counted() { ++fixtures_gone; }
  int value = 1;
};

}  // namespace

// --- sections -------------------------------------------------------------------------

TESTRUN_CASE(sections_run_each_leaf_once) {
  static std::string seen;
  static int runs = 0;
  ++runs;
  seen += "top;";
  TESTRUN_SECTION("a") {
    seen += "a;";
    TESTRUN_SECTION("a1") { seen += "a1;"; }
    TESTRUN_SECTION("a2") { seen += "a2;"; }
  }
  TESTRUN_SECTION("b") { seen += "b;"; }
  // The last leaf's run: every leaf has run once, each from the top.
  if (runs == 3) testrun::check_eq(seen, "top;a;a1;top;a;a2;top;b;");
}

TESTRUN_CASE(sections_fail_alone) {
  std::vector<int> items{1, 2};
  TESTRUN_SECTION("outer") {
    items.push_back(3);
    TESTRUN_SECTION("first fails") {
      testrun::check_eq(items.size(), 4);  // sections_fail_alone first
    }
    TESTRUN_SECTION("second passes") { testrun::check_eq(items.size(), 3); }
    TESTRUN_SECTION("third expects") {
      testrun::expect_eq(items.back(), 4);  // sections_fail_alone third
    }
  }
  TESTRUN_SECTION("last fails") {
    testrun::check(items.size() == 3);  // sections_fail_alone last
  }
}

// A failing leaf with a sibling after it at the top: the failure cut its run short
// before the sibling was seen, and a later run finds it.
TESTRUN_CASE(sections_after_a_failing_leaf) {
  TESTRUN_SECTION("fails") { testrun::fail("the first leaf fails"); }
  TESTRUN_SECTION("runs after it") { std::cout << "the second leaf ran\n"; }
}

// A skip in a later leaf ends the runs, and the case is skipped.
TESTRUN_CASE(section_skips) {
  TESTRUN_SECTION("runs") { std::cout << "the first leaf ran\n"; }
  TESTRUN_SECTION("skips") { testrun::skip("no network here"); }
  TESTRUN_SECTION("never reached") { testrun::fail("ran after a skip"); }
}

TESTRUN_CASE(section_after_a_failure_outside) {
  static int runs = 0;
  ++runs;
  TESTRUN_SECTION("x") {}
  TESTRUN_SECTION("y") {}
  testrun::check_eq(runs, 0);  // section_after_a_failure_outside
}

class Fixture {
 protected:
  Counted counted;
};

// Each run builds its fixture anew and tears down the one before.
TESTRUN_FIXTURE_CASE(Fixture, sections_rebuild_the_fixture) {
  counted.value += 1;
  TESTRUN_SECTION("one") {
    testrun::check_eq(counted.value, 2);
    testrun::check_eq(fixtures_built, 1);
    testrun::check_eq(fixtures_gone, 0);
  }
  TESTRUN_SECTION("two") {
    testrun::check_eq(counted.value, 2);
    testrun::check_eq(fixtures_built, 2);
    testrun::check_eq(fixtures_gone, 1);
  }
}

struct Row {
  std::string_view name;
  int value;
};
constexpr Row rows[] = {{"small", 1}, {"large", 100}};

TESTRUN_TABLE_CASE(sections_in_rows, rows) {
  TESTRUN_SECTION("positive") { testrun::check_gt(row.value, 0); }
  TESTRUN_SECTION("below ten") {
    testrun::check_lt(row.value, 10);  // sections_in_rows
  }
}

TESTRUN_CASE(section_on_a_helper) {
  testrun::HelperThread helper([] {
    TESTRUN_SECTION("on the helper") {}
  });
  helper.join();
}

// Each run meets two sections it never met before, and leaves one for later.
TESTRUN_CASE(sections_that_keep_changing) {
  static int counter = 0;
  ++counter;
  TESTRUN_SECTION(std::to_string(counter)) {}
  TESTRUN_SECTION(std::to_string(-counter)) {}
}

TESTRUN_CASE(section_throws) {
  TESTRUN_SECTION("throws") { throw std::runtime_error("out of range"); }
}

// --- template cases -------------------------------------------------------------------

TESTRUN_TEMPLATE_CASE(starts_empty, Container,
                      (std::vector<int>, std::deque<int>, std::basic_string<char>)) {
  testrun::check(Container{}.empty());
}

TESTRUN_TEMPLATE_CASE(holds_four_bytes, T, (int, char, long long)) {
  testrun::check_eq(sizeof(T), 4);  // holds_four_bytes
}

TESTRUN_TEMPLATE_CASE(slow_template, T, (int), testrun::tags("slow")) { testrun::check_eq(T{}, 0); }

// --- tags -----------------------------------------------------------------------------

TESTRUN_CASE(tagged_slow, testrun::tags("slow")) {}
TESTRUN_CASE(tagged_net, testrun::tags("net")) {}
TESTRUN_CASE(tagged_slow_net, testrun::tags("slow", "net")) {}
TESTRUN_TABLE_CASE(tagged_rows, rows, testrun::tags("table")) {}
// Rows whose names mean something to CMake's lists, tagged all the same.
constexpr Row odd_rows[] = {{"a;b", 1}, {"[open", 2}};
TESTRUN_TABLE_CASE(tagged_odd_rows, odd_rows, testrun::tags("odd")) {}

// --- death checks ---------------------------------------------------------------------

TESTRUN_CASE(death_aborts) {
  testrun::check_signals(SIGABRT, [] {
    std::fputs("about to abort\n", stderr);
    std::abort();
  });
  testrun::check_dies([] { std::abort(); }, "");
}

TESTRUN_CASE(death_exits_3) {
  testrun::check_exits(
      3,
      [] {
        std::cerr << "leaving with 3\n";
        std::exit(3);
      },
      "leaving with 3");
  testrun::check_dies([] { ::_exit(3); });
}

TESTRUN_CASE(death_stderr_by_predicate) {
  testrun::check_exits(
      0,
      [] {
        std::cerr << "one\ntwo\n";
        std::exit(0);
      },
      [](std::string_view written) { return written == "one\ntwo\n"; });
}

// A matcher of texts as a suite may write one: what it wants, and how to say it.
struct StartsWith {
  std::string_view prefix;
  bool matches(std::string_view text) const { return text.starts_with(prefix); }
  std::string describe() const { return "start with \"" + std::string(prefix) + "\""; }
};

TESTRUN_CASE(death_stderr_by_matcher) {
  // The library's matchers of texts, as check_that takes them.
  testrun::check_exits(
      1,
      [] {
        std::cerr << "usage: tool FILE\n";
        std::exit(1);
      },
      testrun::matches("^usage: [a-z]+ FILE\n$"));
  testrun::check_dies([] { std::abort(); }, testrun::is_empty());
  testrun::check_exits(
      1,
      [] {
        std::cerr << "usage: tool FILE\n";
        std::exit(1);
      },
      StartsWith{"usage:"});
  testrun::check_exits(  // death_stderr_by_matcher
      1,
      [] {
        std::cerr << "error: no FILE\n";
        std::exit(1);
      },
      StartsWith{"usage:"});
}

TESTRUN_CASE(death_child_stdout_is_the_cases) {
  testrun::check_exits(0, [] {
    std::cout << "from the child\n";
    std::printf("and printf\n");
    std::exit(0);
  });
  std::cout << "from the case\n";
  testrun::fail("show the output");  // death_child_stdout_is_the_cases
}

TESTRUN_CASE(death_check_fails_in_child) {
  testrun::check_dies([] {  // death_check_fails_in_child
    std::cerr << "checking\n";
    testrun::check_eq(1, 2);  // in the child
    std::abort();
  });
}

TESTRUN_CASE(death_wrong_status) {
  testrun::check_exits(3, [] {  // death_wrong_status
    std::cerr << "the first line\nthe second line\n";
    std::exit(4);
  });
}

TESTRUN_CASE(death_wrong_stderr) {
  testrun::check_signals(  // death_wrong_stderr
      SIGABRT,
      [] {
        std::cerr << "something else\n";
        std::abort();
      },
      "bad state");
}

TESTRUN_CASE(death_returns) {
  testrun::check_dies([] { std::cerr << "fine\n"; });  // death_returns
}

TESTRUN_CASE(death_throws) {
  testrun::check_dies([] { throw std::invalid_argument("no"); });  // death_throws
}

TESTRUN_CASE(death_hangs) {
  testrun::check_dies([] { ::pause(); }, {}, std::chrono::milliseconds(300));  // death_hangs
}

TESTRUN_CASE(death_in_a_section) {
  TESTRUN_SECTION("aborts") {
    testrun::check_signals(SIGABRT, [] { std::abort(); });
  }
  TESTRUN_SECTION("returns") {
    testrun::check_signals(SIGABRT, [] {});  // death_in_a_section
  }
}

// Writes 20 MiB to its standard error, past what a check keeps of it.
TESTRUN_CASE(death_floods) {
  testrun::check_exits(0, [] {  // death_floods
    const std::string line(1023, 'x');
    for (int i = 0; i < 20 * 1024; ++i) std::fprintf(stderr, "%s\n", line.c_str());
    std::exit(1);
  });
}

// The child's background program holds its pipes open long after the child ended,
// which must not keep the check waiting for the time limit.
TESTRUN_CASE(death_leaves_a_sleeper) {
  testrun::check_exits(
      0,
      [] {
        std::fputs("starting\n", stderr);
        if (std::system("/bin/sleep 60 &") != 0) std::exit(2);
        std::exit(0);
      },
      "starting", std::chrono::seconds(20));
}

// Keeps other cases busy on their threads while the death checks fork.
TESTRUN_CASE(death_busy_neighbour) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
    std::string text(1000, 'x');
    std::cerr << text.substr(0, 1);
    std::cout << std::string(10, 'y') << '\n';
  }
}

// --- repeated runs --------------------------------------------------------------------

// Fails only the third time it runs in one process, as a flaky case might.
TESTRUN_CASE(repeat_fails_on_the_third_run) {
  static int runs = 0;
  ++runs;
  testrun::check_ne(runs, 3);  // repeat_fails_on_the_third_run
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }
