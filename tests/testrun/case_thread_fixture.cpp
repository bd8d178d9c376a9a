// A suite whose cases lean on what their thread offers: a stack as deep as the main
// thread's, capture of every write, down to single characters, and a thread of the
// case's own name, whose thread-local variables are fresh unless threads are reused.

#include <pthread.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "fixture_case.hpp"
#include "testrun/case.hpp"
#include "testrun/helper_thread.hpp"
#include "testrun/runner.hpp"

namespace testrun = corvane::testrun;

namespace {

constexpr std::string_view source = "tests/testrun/case_thread_fixture.cpp";

// About 1 KiB per level that the optimiser can neither drop nor turn into a loop:
// the bytes are volatile and read again after the deeper call returns.
int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  frame[sizeof frame - 1] = 1;
  const int deeper = depth > 0 ? recurse(depth - 1) : 0;
  return deeper + frame[sizeof frame - 1];
}

// Deeper than a 1 MiB stack allows, well within the main thread's 8 MiB.
void deep_recursion() {
  constexpr int depth = 1100;
  if (recurse(depth) != depth + 1) testrun::fail("the recursion lost a level", {source, 29, 36});
}

// Within a megabyte of the 8 MiB a case's thread promises, a sanitizer's larger frames
// included; on the case's thread and on a helper thread.
void deepest_recursion() {
  constexpr int depth = 6000;
  if (recurse(depth) != depth + 1) testrun::fail("the recursion lost a level", {source, 36, 36});
}

void deepest_on_a_helper() {
  testrun::HelperThread helper(deepest_recursion);
  helper.join();
}

// A stream writes a lone character through a different path than a string.
void single_characters() {
  std::cout << 'c' << 'h';
  std::cout.put('a');
  std::cout << std::endl;
  std::cerr << 'e' << std::endl;
  std::clog.put('l');
  std::clog << '\n';
  std::putchar('p');
  std::fputc('\n', stdout);
}

// What a case sees of its thread: how many cases ran on it, this one included, and
// the name the system shows for it.
void shows_its_thread() {
  thread_local int cases_on_this_thread = 0;
  ++cases_on_this_thread;
  char name[16] = {};
  ::pthread_getname_np(::pthread_self(), name, sizeof name);
  std::printf("cases on this thread: %d, system name: %s\n", cases_on_this_thread, name);
}

testrun::CaseDescriptor make(std::string_view name, void (*body)(), std::uint32_t line) {
  return testrun::fixtures::fixture_case(source, name, body, line, 6);
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<testrun::CaseDescriptor> cases{
      make("deep_recursion", deep_recursion, 27),
      make("deepest_on_a_helper", deepest_on_a_helper, 39),
      make("deepest_recursion", deepest_recursion, 34),
      make("shown_thread_a", shows_its_thread, 63),
      make("shown_thread_b", shows_its_thread, 63),
      make("single_characters", single_characters, 45),
  };
  return testrun::run_suite(argc, argv, cases);
}
