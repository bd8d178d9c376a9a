// A small suite of the runner's own tests: passing, failing, printing, throwing,
// ignored and expected-to-fail cases, and enough passing ones to fill terse lines.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixture_case.hpp"
#include "testrun/case.hpp"
#include "testrun/runner.hpp"

namespace testrun = corvane::testrun;

namespace {

constexpr std::string_view source = "tests/testrun/fixture_suite.cpp";

testrun::SourcePosition at(std::uint32_t line, std::uint32_t column) {
  return {source, line, column};
}

void capture_all_streams() {
  std::cout << "cout line\n";
  std::cerr << "cerr line\n";
  std::clog << "clog line\n";
  std::printf("printf %d\n", 1);
  std::fprintf(stderr, "fprintf stderr\n");
  std::puts("puts line");
}

void fail_first() { testrun::fail("the first failure", at(40, 5)); }

void fail_multiline() {
  std::cout << "before the failure\n";
  testrun::fail("assertion `left == right` failed\n  left: 1\n right: 2", at(45, 9));
}

void returns_normally() {}

void fails_with_boom() { testrun::fail("a big boom happened", at(50, 3)); }

void throw_int() { throw 42; }

void throw_runtime_error() { throw std::runtime_error("runtime trouble"); }

void print_invalid_utf8() { std::printf("bad \xff byte\n"); }

// Everything a report has to survive: terminal escapes, XML markup and a CDATA end,
// bytes that are not UTF-8, characters XML 1.0 forbids, a NUL, a lone carriage return,
// C1 controls (the first, a line end, an escape sequence's start to a terminal, the
// last).
void print_hostile_bytes() {
  using namespace std::string_literals;
  static constexpr char bytes[] =
      "esc \x1b[31mred\x1b[0m ]]> <tag a=\"1\"> & ' \x7f \xff\xfe \xef\xbf\xbe \x01\0 cr\r "
      "c1 \xc2\x80\xc2\x85\xc2\x9b\xc2\x9f not c1 \xc5\x85\n";
  std::fwrite(bytes, 1, sizeof bytes - 1, stdout);
  testrun::fail("hostile \"message\" ]]></failure>\x1b\0\xff\nsecond line"s, at(60, 3));
}

// Slow enough to pass any tiny time threshold a test sets, far under the defaults.
void slow_case() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// order_slow waits for order_fast, so with two threads order_fast ends first even
// though it starts second.
std::mutex order_mutex;
std::condition_variable order_changed;
bool fast_done = false;

void order_fast() {
  const std::lock_guard lock(order_mutex);
  fast_done = true;
  order_changed.notify_all();
}

// True while a thread of this process carries `name`. A case thread hands its result
// to the runner before it ends, so once order_fast's thread is gone its result is
// queued ahead of anything order_slow reports; the flag alone left a window in which
// order_slow could finish first.
bool thread_named(std::string_view name) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

void order_slow() {
  {
    std::unique_lock lock(order_mutex);
    if (!order_changed.wait_for(lock, std::chrono::seconds(20), [] { return fast_done; })) {
      testrun::fail("order_fast never ran", at(70, 5));
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (thread_named("order_fast")) {
    if (std::chrono::steady_clock::now() > deadline)
      testrun::fail("order_fast never ended", at(70, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

constexpr std::size_t pass_count = 100;

constexpr auto pass_names = [] {
  std::array<std::array<char, 8>, pass_count> names{};
  for (std::size_t i = 0; i < pass_count; ++i) {
    auto& name = names[i];
    const char prefix[] = "pass_";
    for (std::size_t j = 0; j < 5; ++j) name[j] = prefix[j];
    name[5] = static_cast<char>('0' + i / 100);
    name[6] = static_cast<char>('0' + i / 10 % 10);
    name[7] = static_cast<char>('0' + i % 10);
  }
  return names;
}();

testrun::CaseDescriptor make(std::string_view name, void (*body)(), std::uint32_t line) {
  return testrun::fixtures::fixture_case(source, name, body, line, 4);
}

testrun::CaseDescriptor expecting(testrun::CaseDescriptor descriptor,
                                  testrun::ExpectedFailure expected) {
  descriptor.expected_failure = expected;
  return descriptor;
}

testrun::CaseDescriptor ignored(testrun::CaseDescriptor descriptor, std::string_view why) {
  descriptor.ignored = true;
  descriptor.ignore_message = why;
  return descriptor;
}

std::vector<testrun::CaseDescriptor> registry() {
  using Mode = testrun::ExpectedFailure::Mode;
  std::vector<testrun::CaseDescriptor> cases{
      make("capture_all_streams", capture_all_streams, 20),
      expecting(make("expect_failure", fails_with_boom, 101), {Mode::Yes, {}}),
      expecting(make("expect_failure_message", fails_with_boom, 102),
                {Mode::YesWithMessage, "big boom"}),
      expecting(make("expect_failure_unmet", returns_normally, 103), {Mode::Yes, {}}),
      expecting(make("expect_failure_wrong_message", fails_with_boom, 104),
                {Mode::YesWithMessage, "bang"}),
      make("fail_first", fail_first, 40),
      make("fail_multiline", fail_multiline, 43),
      ignored(make("ignored_case", returns_normally, 105), "not today"),
      ignored(make("order_fast", order_fast, 60), "needs two threads"),
      ignored(make("order_slow", order_slow, 66), "needs two threads"),
  };
  for (const auto& name : pass_names) {
    cases.push_back(make(std::string_view(name.data(), name.size()), returns_normally, 106));
  }
  cases.push_back(make("print_hostile_bytes", print_hostile_bytes, 58));
  cases.push_back(make("print_invalid_utf8", print_invalid_utf8, 57));
  cases.push_back(make("slow_case", slow_case, 62));
  cases.push_back(make("throw_int", throw_int, 52));
  cases.push_back(make("throw_runtime_error", throw_runtime_error, 54));
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<testrun::CaseDescriptor> cases = registry();
  return testrun::run_suite(argc, argv, cases);
}
