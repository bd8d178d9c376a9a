// Cases that use threads and stacks as ordinary C and C++ do, and would take the run
// down with them: a frame larger than the stack, threads the case starts itself that
// overflow theirs, pthread_exit on a helper's or the case's own thread, and a crash on
// one thread while other cases run. Each is run on its own, or next to the quiet cases,
// by hostile_threads_run_test; none of them belongs in a plain full run.

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>
#include <vector>

#include "fixture_case.hpp"
#include "stack_overflow.hpp"
#include "testrun/case.hpp"
#include "testrun/checks.hpp"
#include "testrun/helper_thread.hpp"
#include "testrun/runner.hpp"

namespace testrun = corvane::testrun;

namespace {

constexpr std::string_view source = "tests/testrun/hostile_threads_suite.cpp";

void quiet() {}

// One MiB more than a case's 8 MiB stack: the compiler moves the stack pointer past the
// whole frame at once, and the first bytes written are the array's lowest, more than
// a MiB below the stack.
[[gnu::noinline]] void writes_a_large_frame() {
  char frame[std::size_t{9} << 20];
  std::memset(frame, 1, 4096);
  asm volatile("" : : "r"(frame) : "memory");
}

// A helper's stack is mapped after the case's, right below it, where the large frame
// lands when nothing stops it.
void frame_larger_than_the_stack() {
  std::puts("before the large frame");
  std::fflush(stdout);
  std::atomic<bool> written{false};
  testrun::HelperThread neighbour([&written] {
    while (!written.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  writes_a_large_frame();
  written.store(true);
  neighbour.join();
}

using testrun::fixtures::recurse_forever;

void std_thread_overflows() {
  std::puts("the case's own line");
  std::fflush(stdout);
  std::thread thread([] { static_cast<void>(recurse_forever(0)); });
  thread.join();
}

void std_thread_large_frame() {
  std::puts("the case's own line");
  std::fflush(stdout);
  std::thread thread(writes_a_large_frame);
  thread.join();
}

void* overflow(void*) {
  static_cast<void>(recurse_forever(0));
  return nullptr;
}

void pthread_overflows() {
  std::puts("the case's own line");
  std::fflush(stdout);
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, overflow, nullptr) != 0) testrun::fail("no thread");
  ::pthread_join(thread, nullptr);
}

// A C worker function ends its thread with pthread_exit, and a helper's work is such a
// function called by the case: the helper ends, is joined, and the case goes on.
void helper_ends_by_pthread_exit() {
  testrun::HelperThread helper([] {
    std::puts("the helper's line");
    ::pthread_exit(nullptr);
  });
  helper.join();
  std::puts("after the join");
}

// The same, ended from inside a check that catches every exception.
void helper_exits_inside_check_nothrow() {
  testrun::HelperThread helper([] {
    testrun::check_nothrow([] { ::pthread_exit(nullptr); });
    std::puts("never reached");
  });
  helper.join();
  std::puts("after the join");
}

// A cancellation acted upon ends the thread by the same unwinding.
void helper_ends_by_cancellation() {
  testrun::HelperThread helper([] {
    std::puts("the helper's line");
    ::pthread_cancel(::pthread_self());
    ::pthread_testcancel();
    std::puts("never reached");
  });
  helper.join();
  std::puts("after the join");
}

void case_ends_by_pthread_exit() {
  std::puts("before pthread_exit");
  ::pthread_exit(nullptr);
}

// A crowd waits while one case crashes: the report must name the crashing case first,
// though it started last and took the last place.
std::atomic<int> crowd_started{0};

void crowd_member() {
  std::puts("a waiting member's line");
  crowd_started.fetch_add(1);
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

void wait_for_the_crowd() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (crowd_started.load() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::puts("the crasher's line");
  std::fflush(stdout);
}

void crowd_then_abort() {
  wait_for_the_crowd();
  std::abort();
}

void crowd_then_sigfpe() {
  wait_for_the_crowd();
  std::raise(SIGFPE);
}

void crowd_then_null() {
  wait_for_the_crowd();
  static_cast<void>(*static_cast<volatile int*>(nullptr));
}

void crowd_then_helper_aborts() {
  wait_for_the_crowd();
  testrun::HelperThread helper([] { std::abort(); });
  helper.join();
}

void crowd_then_std_thread_aborts() {
  wait_for_the_crowd();
  std::thread thread([] { std::abort(); });
  thread.join();
}

testrun::CaseDescriptor make(std::string_view name, void (*body)()) {
  return testrun::fixtures::fixture_case(source, name, body);
}

}  // namespace

int main(int argc, char** argv) {
  // In byte order of names, as the runner requires.
  static const std::vector<testrun::CaseDescriptor> cases{
      make("a_quiet", quiet),
      make("case_ends_by_pthread_exit", case_ends_by_pthread_exit),
      make("crowd_a", crowd_member),
      make("crowd_b", crowd_member),
      make("crowd_c", crowd_member),
      make("crowd_then_abort", crowd_then_abort),
      make("crowd_then_helper_aborts", crowd_then_helper_aborts),
      make("crowd_then_null", crowd_then_null),
      make("crowd_then_sigfpe", crowd_then_sigfpe),
      make("crowd_then_std_thread_aborts", crowd_then_std_thread_aborts),
      make("frame_larger_than_the_stack", frame_larger_than_the_stack),
      make("helper_ends_by_cancellation", helper_ends_by_cancellation),
      make("helper_ends_by_pthread_exit", helper_ends_by_pthread_exit),
      make("helper_exits_inside_check_nothrow", helper_exits_inside_check_nothrow),
      make("pthread_overflows", pthread_overflows),
      make("std_thread_large_frame", std_thread_large_frame),
      make("std_thread_overflows", std_thread_overflows),
      make("z_quiet", quiet),
  };
  return testrun::run_suite(argc, argv, cases);
}
