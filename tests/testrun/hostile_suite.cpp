// Cases that try to take the runner down with them: exits, crashes, forks, floods,
// hangs and failing checks on threads of their own. Each is run on its own, or next
// to the quiet cases, by hostile_run_test; none of them belongs in a plain full run.

#undef NDEBUG  // the assert case needs its assertion
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testrun/case.hpp"
#include "testrun/helper_thread.hpp"
#include "testrun/runner.hpp"

namespace {

constexpr std::string_view source = "tests/testrun/hostile_suite.cpp";

testrun::SourcePosition at(std::uint32_t line = __builtin_LINE()) { return {source, line, 5}; }

void assert_fails() {
  std::puts("before the assertion");
  const int answer = 41;
  assert(answer == 42);
}

void calls_abort() {
  std::puts("before abort");
  std::abort();
}

// A crowd is started all at once when threads allow; each member says how many of
// them ran together at most, so a run shows whether some had to wait for a thread.
std::atomic<int> crowd_running{0};
std::atomic<int> crowd_peak{0};

void crowd_member() {
  const int now = ++crowd_running;
  int peak = crowd_peak.load();
  while (now > peak && !crowd_peak.compare_exchange_weak(peak, now)) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::printf("at most %d together\n", crowd_peak.load());
  --crowd_running;
}

void calls_exit_zero() {
  std::puts("before exit");
  std::exit(0);
}

void calls_underscore_exit_zero() { ::_exit(0); }

void calls_terminate() {
  std::puts("before terminate");
  try {
    throw std::runtime_error("the reason for terminate");
  } catch (...) {
    std::terminate();
  }
}

void dereferences_null() {
  std::puts("before the crash");
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

// Each frame keeps a kilobyte alive past the call, so the recursion cannot be turned
// into a loop and the 8 MiB stack runs out.
std::size_t recurse_forever(std::size_t depth) {
  volatile char frame[1024];
  if (depth == std::numeric_limits<std::size_t>::max()) return 0;
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return recurse_forever(depth + 1) + frame[0];
}

void overflows_the_stack() {
  std::puts("before the overflow");
  std::fflush(stdout);
  static_cast<void>(recurse_forever(0));
}

// About 200 MB through printf, in lines, as a chatty case would write them.
void floods_output() {
  std::string line(1023, 'x');
  line += '\n';
  for (int i = 0; i < 200 * 1024; ++i) std::fputs(line.c_str(), stdout);
}

// Past the memory kept for a case's output, then failing: the whole output must still
// be shown, read back from where it went.
void floods_then_fails() {
  for (int i = 0; i < 12 * 1024; ++i) std::printf("%05d %01017d\n", i, 0);
  testrun::fail("failed after a flood", at());
}

int status_of_child(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) testrun::fail("waitpid failed", at());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child goes back into the runner as the case "returns"; it must end there, and
// with 0, instead of carrying on as a second runner.
void fork_child_returns() {
  const pid_t child = ::fork();
  if (child < 0) testrun::fail("fork failed", at());
  if (child == 0) return;
  const int status = status_of_child(child);
  if (status != 0)
    testrun::fail("the child ended with " + std::to_string(status) + ", not 0", at());
}

void fork_child_fails() {
  const pid_t child = ::fork();
  if (child < 0) testrun::fail("fork failed", at());
  if (child == 0) testrun::fail("the child's check failed", at());
  const int status = status_of_child(child);
  if (status == 0) testrun::fail("the child's failing check ended it with status 0", at());
}

void hangs() {
  while (true) ::pause();
}

void helper_thread_fails() {
  std::puts("the case's own line");
  testrun::HelperThread helper([] {
    std::puts("the helper's line");
    testrun::fail("the helper's check failed", at());
  });
  helper.join();
}

// Two helpers fail one after the other: the case reports the first one's check.
void helper_threads_fail_twice() {
  testrun::HelperThread first([] { testrun::fail("the first helper's check failed", at(1001)); });
  first.join();
  testrun::HelperThread second([] { testrun::fail("the second helper's check failed", at(1002)); });
  second.join();
}

void helper_thread_passes() {
  int result = 0;
  testrun::HelperThread helper([&result] { result = 42; });
  helper.join();
  if (result != 42) testrun::fail("the helper did not run", at());
}

void quiet() { std::puts("a quiet case's line"); }

// The run ends only when that thread's failure is reported, so the wait is a bound,
// never reached.
void stray_thread_fails() {
  std::thread stray([] { testrun::fail("a check on a thread of its own", at()); });
  stray.join();
  ::sleep(30);
}

// A program started by a case must get SIGPIPE's default action: `yes` ends quietly
// when `head` stops reading, instead of writing "Broken pipe" forever.
void programs_see_default_sigpipe() {
  std::FILE* shell = ::popen("yes 2>&1 | head -c1", "r");
  if (shell == nullptr) testrun::fail("popen failed", at());
  std::string got;
  char buffer[256];
  while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, shell))
    got.append(buffer, read);
  ::pclose(shell);
  if (got != "y") testrun::fail("the pipeline printed `" + got + "`", at());
}

void raises_sigbus() { ::raise(SIGBUS); }

// Every character a report cannot carry as it is: the C0 controls, DEL, and U+FFFE and
// U+FFFF, which XML 1.0 forbids as well.
std::string unprintable_characters() {
  std::string text;
  for (int byte = 0; byte < 0x20; ++byte) text += static_cast<char>(byte);
  return text + "\x7f\xef\xbf\xbe\xef\xbf\xbf";
}

// The same characters in the case's name, its output and its failure message.
void prints_unprintable_characters() {
  const std::string text = unprintable_characters();
  std::fwrite(text.data(), 1, text.size(), stdout);
  testrun::fail(text, at());
}

testrun::CaseDescriptor make(std::string_view name, void (*body)()) {
  testrun::CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = source;
  descriptor.start_line = 1;
  descriptor.start_column = 1;
  descriptor.kind = testrun::CaseKind::Integration;
  descriptor.body = body;
  return descriptor;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::string unprintable_name = "unprintable_" + unprintable_characters();
  // In byte order of names, as the runner requires.
  static const std::vector<testrun::CaseDescriptor> cases{
      make("a_quiet", quiet),
      make("abort", calls_abort),
      make("assert", assert_fails),
      make("crowd_00", crowd_member),
      make("crowd_01", crowd_member),
      make("crowd_02", crowd_member),
      make("crowd_03", crowd_member),
      make("crowd_04", crowd_member),
      make("crowd_05", crowd_member),
      make("crowd_06", crowd_member),
      make("crowd_07", crowd_member),
      make("crowd_08", crowd_member),
      make("crowd_09", crowd_member),
      make("crowd_10", crowd_member),
      make("crowd_11", crowd_member),
      make("exit_zero", calls_exit_zero),
      make("flood", floods_output),
      make("flood_then_fail", floods_then_fails),
      make("fork_child_fails", fork_child_fails),
      make("fork_child_returns", fork_child_returns),
      make("hang", hangs),
      make("helper_thread_fails", helper_thread_fails),
      make("helper_thread_passes", helper_thread_passes),
      make("helper_threads_fail_twice", helper_threads_fail_twice),
      make("null_dereference", dereferences_null),
      make("sigbus", raises_sigbus),
      make("sigpipe_default_for_programs", programs_see_default_sigpipe),
      make("stack_overflow", overflows_the_stack),
      make("stray_thread_fails", stray_thread_fails),
      make("terminate", calls_terminate),
      make("underscore_exit_zero", calls_underscore_exit_zero),
      make(unprintable_name, prints_unprintable_characters),
      make("z_quiet", quiet),
  };
  return testrun::run_suite(argc, argv, cases);
}
