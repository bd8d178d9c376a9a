// Cases that try to take the runner down with them: exits, crashes (alone, two at
// once, on a helper thread), forks, floods, hangs, failing checks on threads of their
// own, processes started to outlive them, a stop signal sent to the runner, an
// environment changed while others run, and standard streams and descriptors closed,
// reopened, rebuffered or pointed elsewhere.
// Each is run on its own, or next to the quiet cases, by hostile_run_test; none of
// them belongs in a plain full run.

#undef NDEBUG  // the assert case needs its assertion
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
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

// Two cases fault at the same moment, each with a mebibyte captured: the report must
// come out whole, both names and both outputs, before the process ends.
std::atomic<int> at_the_barrier{0};

void crash_together(char letter) {
  const std::string line = std::string(1023, letter) + "\n";
  for (int i = 0; i < 1024; ++i) std::fputs(line.c_str(), stdout);
  ++at_the_barrier;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (at_the_barrier.load() < 2 && std::chrono::steady_clock::now() < give_up) {
  }
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void crashes_together_a() { crash_together('a'); }
void crashes_together_b() { crash_together('b'); }

// Changes the environment as fast as it can while its partner spills output (both are
// run together): nothing of the runner's may read the environment meanwhile. Growing
// the environment moves its array and frees the old one, which the text allocated
// next fills, so a reader still walking the old array meets no pointers at all.
std::atomic<bool> spilling_done{false};

void churns_the_environment() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char name[32];
  std::vector<std::string> filler;
  while (!spilling_done.load() && std::chrono::steady_clock::now() < give_up) {
    for (int i = 0; i < 64; ++i) {
      std::snprintf(name, sizeof name, "HOSTILE_CHURN_%d", i);
      ::setenv(name, "churned", 1);
      for (std::size_t size = 8 * static_cast<std::size_t>(i); size < 2048; size += 512)
        filler.emplace_back(size + 100, '\x01');
    }
    ::setenv("TMPDIR", filler.size() % 128 == 0 ? "/nonexistent/a" : "/nonexistent/b", 1);
    for (int i = 0; i < 64; ++i) {
      std::snprintf(name, sizeof name, "HOSTILE_CHURN_%d", i);
      ::unsetenv(name);
    }
    filler.clear();
  }
}

// Each helper thread's output is a buffer of its own, so each one spills anew.
void spills_while_the_environment_churns() {
  const std::string past_memory((std::size_t{8} << 20) + 1, 's');
  for (int i = 0; i < 30; ++i) {
    testrun::HelperThread helper(
        [&past_memory] { std::fwrite(past_memory.data(), 1, past_memory.size(), stdout); });
    helper.join();
  }
  spilling_done = true;
}

// The runner read TMPDIR before this ran; a case after it still spills there.
void changes_tmpdir() { ::setenv("TMPDIR", "/nonexistent/changed-by-a-case", 1); }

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

// Memory runs out and stays out: from the moment the case says so, every allocation
// of the process fails, on every thread, the runner's included.
std::atomic<bool> memory_exhausted{false};

void exhausts_memory() {
  std::puts("before memory ran out");
  memory_exhausted.store(true);
  throw std::bad_alloc();
}

void dereferences_null() {
  std::puts("before the crash");
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

using testrun::fixtures::recurse_forever;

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

// 100 MiB, then a failure: all of it is shown, in every format, read back from its file.
void floods_100_mib_then_fails() {
  const std::string fill(1016, 'y');
  for (int i = 0; i < 100 * 1024; ++i) std::printf("%07d %s\n", i, fill.c_str());
  testrun::fail("failed after 100 MiB", at());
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
  // Messages longer than any string keeps inline, and comparisons of numbers: each
  // failure must reach its notice without the heap, as a sanitizer's allocator that is
  // not made safe for fork() can leave the child waiting forever on a lock another
  // thread held.
  if (child == 0) {
    testrun::expect(false, "the child records an expectation first, at some length", at());
    testrun::expect_near(0.1f, 0.2, 0.01, "a distance of numbers of two types", at());
    testrun::check_eq(std::size_t{2}, -3, "then the child's comparison fails", at());
  }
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

void helper_thread_crashes() {
  std::puts("the case's own line");
  testrun::HelperThread helper([] {
    std::puts("the helper's line");
    std::fflush(stdout);
    std::abort();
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

// --- Helper threads that outlive their case, or overflow -----------------------------
// A helper kept in a static: the case returns at once, and the helper's check fails a
// while later, when its case would be over if nobody waited for the helper.
std::optional<testrun::HelperThread> kept_helper;

void helper_kept_past_its_case() {
  std::puts("the case's own line");
  kept_helper.emplace([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::puts("the helper's line, after its case returned");
    testrun::fail("the kept helper's check failed", at());
  });
}

// The same without a failure: the helper does its work and is never joined.
std::optional<testrun::HelperThread> unjoined_helper;

void helper_left_unjoined() {
  unjoined_helper.emplace([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::puts("the unjoined helper's line");
  });
}

// Run together: each case's helper prints a line of its own, and the second one aborts
// once the first has printed, so that the crash report has two helper blocks to keep
// apart.
std::atomic<bool> waiting_helper_printed{false};

void helper_prints_then_waits() {
  testrun::HelperThread helper([] {
    std::puts("the waiting helper's line");
    std::fflush(stdout);
    waiting_helper_printed = true;
    std::this_thread::sleep_for(std::chrono::seconds(30));
  });
  helper.join();
}

void helper_prints_then_aborts() {
  testrun::HelperThread helper([] {
    std::puts("the aborting helper's line");
    std::fflush(stdout);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!waiting_helper_printed.load() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::abort();
  });
  helper.join();
}

// Beside a quick case: the helper crashes well after that case has ended.
void helper_crashes_after_a_quick_case() {
  std::puts("the late case's own line");
  testrun::HelperThread helper([] {
    std::puts("the late helper's line");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::abort();
  });
  helper.join();
}

// Run together, each returns without joining its helper, and the helper of the one
// that waits second finishes first: both are waited for, and both fail.
std::optional<testrun::HelperThread> finishing_first;
std::optional<testrun::HelperThread> finishing_last;

void helper_unjoined_finishes_first() {
  finishing_first.emplace([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
}

void helper_unjoined_finishes_last() {
  finishing_last.emplace([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
}

// The first leaves a helper in a static once it has printed; the second, run next,
// takes it back (joins it) and fails: the line is the first case's alone.
std::optional<testrun::HelperThread> left_in_a_static;

void helper_static_left() {
  std::atomic<bool> printed{false};
  left_in_a_static.emplace([&printed] {
    std::puts("the left helper's line");
    std::fflush(stdout);
    printed = true;
  });
  while (!printed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void helper_static_taken_back() {
  if (left_in_a_static && left_in_a_static->joinable()) left_in_a_static->join();
  left_in_a_static.reset();
  testrun::fail("failed after taking the helper back", at());
}

void helper_stack_overflow() {
  std::puts("the case's own line");
  testrun::HelperThread helper([] {
    std::puts("before the helper's overflow");
    std::fflush(stdout);
    static_cast<void>(recurse_forever(0));
  });
  helper.join();
}

// One helper after another, each joined before the next: what a helper takes (its
// stack, its output, its record) is given back each time.
void helpers_one_after_another() {
  int ran = 0;
  for (int i = 0; i < 20'000; ++i) {
    testrun::HelperThread helper([&ran] { ++ran; });
    helper.join();
  }
  if (ran != 20'000) testrun::fail(std::to_string(ran) + " helpers ran", at());
}

// Helpers kept in a vector, moved as it grows and moved out of it again.
void helpers_in_a_vector() {
  std::atomic<int> sum{0};
  std::vector<testrun::HelperThread> helpers;
  for (int i = 1; i <= 8; ++i) helpers.emplace_back([&sum, i] { sum += i; });
  testrun::HelperThread last = std::move(helpers.back());
  helpers.pop_back();
  for (testrun::HelperThread& helper : helpers) helper.join();
  if (last.joinable()) last.join();
  if (last.joinable()) testrun::fail("a joined helper is still joinable", at());
  if (sum != 36) testrun::fail("the helpers added up to " + std::to_string(sum.load()), at());
}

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

// --- Processes a case starts, and what they hold of the runner's ----------------------
// The cases below print "case pid N" (the case's process, whose group is the case's
// own when it is isolated) and "helper pid N" for each process they start, so that a
// test can look for those processes after the run.

void print_own_pid() { std::printf("case pid %d\n", static_cast<int>(::getpid())); }

// The helper keeps every descriptor of the case's process, its answer's pipe included.
void leaves_a_forked_helper() {
  print_own_pid();
  const pid_t helper = ::fork();
  if (helper < 0) testrun::fail("fork failed", at());
  if (helper == 0) {
    ::sleep(60);
    ::_exit(0);
  }
  std::printf("helper pid %d\n", static_cast<int>(helper));
}

// As `cmd &` leaves it: the helper holds the case's standard output and error.
void leaves_a_background_program() {
  print_own_pid();
  if (std::system("sleep 60 & echo helper pid $!") != 0) testrun::fail("the shell failed", at());
}

// Runs out of time inside a program it waits for, after saying so.
void hangs_in_a_program() {
  print_own_pid();
  std::puts("before the hang");
  static_cast<void>(std::system("echo helper pid $$; exec sleep 60"));
}

// Ended by a signal no handler sees, so only the runner can tell what it wrote.
void killed_after_output() {
  std::puts("before the kill");
  ::raise(SIGKILL);
}

// True when this process was started by a runner running this suite: its parent runs
// the same program.
bool parent_is_a_runner() {
  std::error_code error;
  const auto own = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto parent =
      std::filesystem::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe", error);
  return !error && own == parent;
}

// Meant to run isolated, where the runner is the parent: a case may make its own
// standard output non-blocking, and the runner's must stay as it was.
void makes_stdout_nonblocking() {
  if (!parent_is_a_runner()) testrun::fail("this case runs only in a process of its own", at());
  if (::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK) != 0)
    testrun::fail("fcntl failed", at());
  std::ifstream info("/proc/" + std::to_string(::getppid()) + "/fdinfo/1");
  std::string line;
  while (std::getline(info, line)) {
    if (!line.starts_with("flags:")) continue;
    const unsigned long flags = std::stoul(line.substr(6), nullptr, 8);
    if ((flags & O_NONBLOCK) != 0)
      testrun::fail("the runner's standard output became non-blocking", at());
    return;
  }
  testrun::fail("the runner's standard output has no flags to read", at());
}

// Meant to run isolated: ends the runner with SIGABRT once the runner has read what
// this case wrote, then waits a while for its own end.
void aborts_the_runner() {
  if (!parent_is_a_runner()) testrun::fail("this case runs only in a process of its own", at());
  const pid_t runner = ::getppid();
  print_own_pid();
  std::puts("waiting for the runner's end");
  int unread = 0;
  while (::ioctl(1, FIONREAD, &unread) == 0 && unread > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Read is not yet kept: the runner's thread stores what it read a moment later.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(runner, SIGABRT);
  for (int i = 0; i < 200 && ::getppid() == runner; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// `sleep 60`, nothing of the test's left open in it, with what `setup` does to its spawn
// attributes.
pid_t start_sleeper_with(void (*setup)(posix_spawnattr_t&)) {
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  setup(attributes);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  for (const int fd : {0, 1, 2})
    ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  char program[] = "/bin/sleep";
  char seconds[] = "60";
  char* arguments[] = {program, seconds, nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, program, &actions, &attributes, arguments, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (error != 0) testrun::fail("could not start sleep", at());
  return pid;
}

// A process that should end with the case.
pid_t start_sleeper() {
  return start_sleeper_with([](posix_spawnattr_t&) {});
}

// --- Processes that leave the case's process group, and a runner killed outright ---
// Each prints "helper pid N" for a sleep that must end with the case (or, when the case
// process itself is killed, at the end of the run); none prints "case pid", as the
// case's process is the runner in-process.

void in_a_session_of_its_own(posix_spawnattr_t& attributes) {
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
}

void in_a_group_of_its_own(posix_spawnattr_t& attributes) {
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
}

// As a daemon starts: a child in a session of its own starts the sleep and ends, so
// the sleep's parent is gone before the case is.
pid_t start_daemon() {
  int ends[2];
  if (::pipe(ends) != 0) testrun::fail("pipe failed", at());
  const pid_t middle = ::fork();
  if (middle < 0) testrun::fail("fork failed", at());
  // The copy has only this thread, and a lock another thread held at the fork stays
  // held in it: nothing below allocates.
  if (middle == 0) {
    ::setsid();
    const pid_t daemon = ::fork();
    if (daemon == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      for (const int fd : {0, 1, 2}) ::dup2(null, fd);
      char program[] = "/bin/sleep";
      char seconds[] = "60";
      char* arguments[] = {program, seconds, nullptr};
      ::execv(program, arguments);
      ::_exit(127);
    }
    static_cast<void>(::write(ends[1], &daemon, sizeof daemon));
    ::_exit(0);
  }
  ::close(ends[1]);
  pid_t daemon = -1;
  const bool told = ::read(ends[0], &daemon, sizeof daemon) == sizeof daemon;
  ::close(ends[0]);
  static_cast<void>(status_of_child(middle));
  if (!told || daemon <= 0) testrun::fail("the daemon did not start", at());
  return daemon;
}

// With HOSTILE_PID_FILE set, the helpers' ids go there too, one a line.
void leaves_its_process_group() {
  const char* pid_file = std::getenv("HOSTILE_PID_FILE");
  std::ofstream pids;
  if (pid_file != nullptr) pids.open(pid_file);
  for (const pid_t helper : {start_sleeper_with(in_a_session_of_its_own),
                             start_sleeper_with(in_a_group_of_its_own), start_daemon()}) {
    std::printf("helper pid %d\n", static_cast<int>(helper));
    pids << helper << "\n";
  }
  std::fflush(stdout);
}

void leaves_its_process_group_then_hangs() {
  leaves_its_process_group();
  hangs();
}

// Run after a case that wrote the ids of processes it left to HOSTILE_PID_FILE: each
// of them has ended by now, or ends within a bound only a process left running reaches.
void orphans_are_gone() {
  const char* pid_file = std::getenv("HOSTILE_PID_FILE");
  if (pid_file == nullptr) testrun::fail("HOSTILE_PID_FILE is not set", at());
  std::ifstream pids(pid_file);
  int count = 0;
  for (pid_t pid = 0; pids >> pid; ++count) {
    const auto running = [pid] {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) return false;
      const std::size_t close = line.rfind(')');
      return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
    };
    for (int i = 0; i < 100 && running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (running()) testrun::fail("process " + std::to_string(pid) + " is still running", at());
  }
  if (count == 0) testrun::fail("no process ids to look for", at());
}

// Meant to run isolated: writes its process's id to HOSTILE_PID_FILE, and on the next
// line that of a process it started in its group, then ends the runner with SIGKILL,
// which no handler sees, and waits a while for its own end.
void kills_the_runner() {
  if (!parent_is_a_runner()) testrun::fail("this case runs only in a process of its own", at());
  const char* pid_file = std::getenv("HOSTILE_PID_FILE");
  if (pid_file == nullptr) testrun::fail("HOSTILE_PID_FILE is not set", at());
  std::ofstream(pid_file) << ::getpid() << "\n" << start_sleeper() << "\n";
  const pid_t runner = ::getppid();
  ::kill(runner, SIGKILL);
  for (int i = 0; i < 300; ++i) ::usleep(100'000);
}

// Tells the runner to stop, as `kill` from outside would: HOSTILE_STOP_SIGNAL holds the
// signal's number and "self" (in-process, the runner is this process) or "parent" (an
// isolated case's runner), then "returns" when the case is to pass once the signal is
// sent, for a runner that ignores it. With HOSTILE_PID_FILE set, it first starts a
// process that must not outlive the case, and writes that process's id, then its own.
void stopped_from_outside() {
  std::puts("before the stop");
  const char* request = std::getenv("HOSTILE_STOP_SIGNAL");
  if (request == nullptr) testrun::fail("HOSTILE_STOP_SIGNAL is not set", at());
  int number = 0;
  char target[16] = {};
  char then[16] = {};
  if (std::sscanf(request, "%d %15s %15s", &number, target, then) < 2)
    testrun::fail("HOSTILE_STOP_SIGNAL is malformed", at());
  if (const char* pid_file = std::getenv("HOSTILE_PID_FILE")) {
    const pid_t sleeper = start_sleeper();
    std::ofstream(pid_file) << sleeper << " " << ::getpid() << "\n";
  }
  ::kill(std::string_view(target) == "parent" ? ::getppid() : ::getpid(), number);
  if (std::string_view(then) == "returns") return;
  // The signal ends the run long before this.
  for (int i = 0; i < 300; ++i) ::usleep(100'000);
}

// One case writes numbered lines until the run is stopped, its output spilled to a
// file meanwhile; the other stops the runner once that output is well past memory, so
// the report reads a file and a staging buffer that are still being written.
std::atomic<long> flood_lines{0};

void floods_until_stopped() {
  const std::string fill(1000, 'w');
  for (long i = 0;; ++i) {
    std::printf("%08ld %s\n", i, fill.c_str());
    flood_lines.store(i + 1);
  }
}

void stops_the_runner_mid_flood() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (flood_lines.load() < 10 * 1024 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(::getpid(), SIGTERM);
  for (int i = 0; i < 300; ++i) ::usleep(100'000);
}

// A build system's premature exit file stands while cases run, in the runner's
// process and in an isolated case's alike.
void premature_exit_file_stands() {
  const char* path = std::getenv("TEST_PREMATURE_EXIT_FILE");
  if (path == nullptr) testrun::fail("TEST_PREMATURE_EXIT_FILE is not set", at());
  if (::access(path, F_OK) != 0) testrun::fail("the premature exit file is not there", at());
}

// The build system's files are named by relative paths, which a case's change of the
// working folder must not move: to HOSTILE_WORK_FOLDER, or the root when run by hand.
void changes_working_folder() {
  const char* folder = std::getenv("HOSTILE_WORK_FOLDER");
  if (::chdir(folder != nullptr ? folder : "/") != 0) testrun::fail("chdir failed", at());
}

void removes_premature_exit_file() {
  const char* path = std::getenv("TEST_PREMATURE_EXIT_FILE");
  if (path == nullptr) testrun::fail("TEST_PREMATURE_EXIT_FILE is not set", at());
  if (::unlink(path) != 0) testrun::fail("the premature exit file could not be removed", at());
}

// The suite run again, as a test of a test runner does, with the same environment: the
// inner run makes and removes the same premature exit file.
void runs_the_suite_again() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) testrun::fail("cannot find this program", at());
  const std::string command = "'" + self.string() + "' --exact a_quiet >/dev/null";
  if (std::system(command.c_str()) != 0) testrun::fail("the inner run failed", at());
}

// --- What a case does to the standard streams and descriptors -----------------------

// Where a case sends its descriptors or reopens its stream: the test's file, or
// nowhere when run by hand.
const char* own_file() {
  const char* path = std::getenv("HOSTILE_OWN_FILE");
  return path != nullptr ? path : "/dev/null";
}

void closes_descriptors() {
  std::puts("before the close");
  ::close(1);
  ::close(2);
}

void closes_descriptors_and_aborts() {
  closes_descriptors();
  std::abort();
}

// As output-capturing helpers do, but never put back.
void points_descriptors_away() {
  const int file = ::open(own_file(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) testrun::fail("cannot open the case's file", at());
  ::dup2(file, 1);
  ::dup2(file, 2);
  ::close(file);
  constexpr std::string_view line = "into the case's file\n";
  if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    testrun::fail("cannot write to the case's file", at());
}

void points_descriptors_away_and_fails() {
  points_descriptors_away();
  testrun::fail("failed with its descriptors pointed away", at());
}

void writes_to_descriptor_1() {
  if (std::system("echo a program on descriptor 1") != 0) testrun::fail("echo failed", at());
  constexpr std::string_view line = "a write to descriptor 1\n";
  if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    testrun::fail("cannot write to descriptor 1", at());
}

void closes_stdout() {
  std::puts("before fclose");
  std::fclose(stdout);
  std::fclose(stderr);
  std::puts("after fclose");
}

// Closed, then written to and failed: the line belongs to this case's block alone.
void closes_stdout_and_fails(char which) {
  std::fclose(stdout);
  std::printf("after fclose, case %c\n", which);
  testrun::fail("failed after closing stdout", at());
}

void closes_stdout_and_fails_a() { closes_stdout_and_fails('a'); }
void closes_stdout_and_fails_b() { closes_stdout_and_fails('b'); }

// Reopened, reopened again for appending, then closed, as a program may do with its
// standard output.
void reopens_stdout() {
  if (std::freopen(own_file(), "w", stdout) == nullptr) testrun::fail("freopen failed", at());
  std::puts("into the reopened file");
  if (std::freopen(own_file(), "a", stdout) == nullptr) testrun::fail("freopen failed", at());
  std::puts("and again");
  std::fclose(stdout);
}

// Reopened on one file and, with a line still in the buffer, on another (named by
// HOSTILE_SECOND_FILE): each file holds its own line.
void reopens_stdout_on_two_files() {
  const char* second = std::getenv("HOSTILE_SECOND_FILE");
  if (second == nullptr) second = "/dev/null";
  if (std::freopen(own_file(), "w", stdout) == nullptr) testrun::fail("freopen failed", at());
  std::fputs("the first file's line\n", stdout);
  if (std::freopen(second, "w", stdout) == nullptr) testrun::fail("freopen failed", at());
  std::fputs("the second file's line\n", stdout);
  std::fclose(stdout);
}

// A program started by a case holds the standard descriptors and nothing of the
// runner's: read from /proc while the program runs, from outside it, so that the
// reading opens no descriptor in the program.
void program_sees_three_descriptors() {
  char program[] = "/bin/sleep";
  char seconds[] = "30";
  char* arguments[] = {program, seconds, nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) != 0)
    testrun::fail("could not start sleep", at());
  // Each descriptor past the standard ones with what it is. Read again for a while
  // when there are more: the program opens files of its own as it starts (sleep its
  // locale's), which it closes at once, whereas one it was handed stays.
  const auto descriptors = [pid] {
    std::vector<std::pair<int, std::string>> open;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      std::error_code unread;
      open.emplace_back(std::stoi(entry.path().filename().string()),
                        std::filesystem::read_symlink(entry.path(), unread).string());
    }
    std::sort(open.begin(), open.end());
    std::string listed = error ? "(unreadable) " : "";
    for (const auto& [fd, what] : open)
      listed += std::to_string(fd) + (fd > 2 ? " (" + what + ") " : " ");
    return listed;
  };
  std::string listed = descriptors();
  for (int i = 0; i < 100 && listed != "0 1 2 "; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    listed = descriptors();
  }
  ::kill(pid, SIGKILL);
  static_cast<void>(status_of_child(pid));
  if (listed != "0 1 2 ") testrun::fail("the program holds descriptors " + listed, at());
}

// A buffer that outlives the case, so that only the routing is at stake.
void rebuffers_stdout() {
  static char buffer[BUFSIZ];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  std::puts("a line in the case's own buffer");
}

void turns_off_sync_with_stdio() {
  std::ios::sync_with_stdio(false);
  std::cout << "after sync with stdio was turned off\n";
}

void leaves_cout_swapped() {
  static std::ostringstream sink;
  std::cout.rdbuf(sink.rdbuf());
  std::cerr.rdbuf(sink.rdbuf());
  std::cout << "into the case's own stream\n";
}

// Run after one of the above: every stream still reaches the failing case's block.
void written_then_fails() {
  std::cout << "through std::cout\n";
  std::cerr << "through std::cerr\n";
  std::printf("through printf\n");
  std::fprintf(stderr, "through stderr\n");
  testrun::fail("failed after writing through every stream", at());
}

testrun::CaseDescriptor make(std::string_view name, void (*body)()) {
  return testrun::fixtures::fixture_case(source, name, body);
}

}  // namespace

// Clang links a sanitizer's own operator new statically, and a second one does not link.
#if defined(__clang__)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HOSTILE_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef HOSTILE_SANITIZER_ALLOCATOR
void* operator new(std::size_t size) {
  if (memory_exhausted.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#endif

int main(int argc, char** argv) {
  static const std::string unprintable_name = "unprintable_" + unprintable_characters();
  // In byte order of names, as the runner requires.
  static const std::vector<testrun::CaseDescriptor> cases{
      make("a_quiet", quiet),
      make("abort", calls_abort),
      make("aborts_the_runner", aborts_the_runner),
      make("assert", assert_fails),
      make("changes_tmpdir", changes_tmpdir),
      make("changes_working_folder", changes_working_folder),
      make("crash_together_a", crashes_together_a),
      make("crash_together_b", crashes_together_b),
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
      make("environment_churn", churns_the_environment),
      make("exit_zero", calls_exit_zero),
      make("flood", floods_output),
      make("flood_100_mib_then_fail", floods_100_mib_then_fails),
      make("flood_then_fail", floods_then_fails),
      make("flood_until_stopped", floods_until_stopped),
      make("fork_child_fails", fork_child_fails),
      make("fork_child_returns", fork_child_returns),
      make("hang", hangs),
      make("hang_in_a_program", hangs_in_a_program),
      make("helper_crashes_after_a_quick_case", helper_crashes_after_a_quick_case),
      make("helper_kept_past_its_case", helper_kept_past_its_case),
      make("helper_left_unjoined", helper_left_unjoined),
      make("helper_prints_then_aborts", helper_prints_then_aborts),
      make("helper_prints_then_waits", helper_prints_then_waits),
      make("helper_stack_overflow", helper_stack_overflow),
      make("helper_static_left", helper_static_left),
      make("helper_static_taken_back", helper_static_taken_back),
      make("helper_thread_crashes", helper_thread_crashes),
      make("helper_thread_fails", helper_thread_fails),
      make("helper_thread_passes", helper_thread_passes),
      make("helper_threads_fail_twice", helper_threads_fail_twice),
      make("helper_unjoined_finishes_first", helper_unjoined_finishes_first),
      make("helper_unjoined_finishes_last", helper_unjoined_finishes_last),
      make("helpers_in_a_vector", helpers_in_a_vector),
      make("helpers_one_after_another", helpers_one_after_another),
      make("killed_after_output", killed_after_output),
      make("kills_the_runner", kills_the_runner),
      make("leaves_a_background_program", leaves_a_background_program),
      make("leaves_a_forked_helper", leaves_a_forked_helper),
      make("leaves_its_process_group", leaves_its_process_group),
      make("leaves_its_process_group_then_hangs", leaves_its_process_group_then_hangs),
      make("makes_stdout_nonblocking", makes_stdout_nonblocking),
      make("memory_runs_out", exhausts_memory),
      make("null_dereference", dereferences_null),
      make("orphans_are_gone", orphans_are_gone),
      make("premature_exit_file_stands", premature_exit_file_stands),
      make("removes_premature_exit_file", removes_premature_exit_file),
      make("runs_the_suite_again", runs_the_suite_again),
      make("sigbus", raises_sigbus),
      make("sigpipe_default_for_programs", programs_see_default_sigpipe),
      make("spill_while_environment_churns", spills_while_the_environment_churns),
      make("stack_overflow", overflows_the_stack),
      make("stopped_from_outside", stopped_from_outside),
      make("stops_the_runner_mid_flood", stops_the_runner_mid_flood),
      make("stray_thread_fails", stray_thread_fails),
      make("streams_close_descriptors", closes_descriptors),
      make("streams_close_descriptors_and_abort", closes_descriptors_and_aborts),
      make("streams_close_stdout", closes_stdout),
      make("streams_close_stdout_and_fail_a", closes_stdout_and_fails_a),
      make("streams_close_stdout_and_fail_b", closes_stdout_and_fails_b),
      make("streams_leave_cout_swapped", leaves_cout_swapped),
      make("streams_point_descriptors_away", points_descriptors_away),
      make("streams_point_descriptors_away_and_fail", points_descriptors_away_and_fails),
      make("streams_program_sees_three_descriptors", program_sees_three_descriptors),
      make("streams_rebuffer_stdout", rebuffers_stdout),
      make("streams_reopen_stdout", reopens_stdout),
      make("streams_reopen_stdout_on_two_files", reopens_stdout_on_two_files),
      make("streams_turn_off_sync_with_stdio", turns_off_sync_with_stdio),
      make("streams_write_to_descriptor_1", writes_to_descriptor_1),
      make("streams_written_then_fails", written_then_fails),
      make("terminate", calls_terminate),
      make("underscore_exit_zero", calls_underscore_exit_zero),
      make(unprintable_name, prints_unprintable_characters),
      make("z_quiet", quiet),
  };
  // With HOSTILE_CHILD_BEFORE_RUN set, main starts a child of its own before the run
  // (it exits 7 a second later) and waits for it after, saying on standard error what
  // waitpid returned: the runner must leave a child it did not start alone. Unset at
  // once, so that an isolated case's process does not start one too.
  pid_t own_child = 0;
  if (std::getenv("HOSTILE_CHILD_BEFORE_RUN") != nullptr) {
    ::unsetenv("HOSTILE_CHILD_BEFORE_RUN");
    own_child = ::fork();
    if (own_child == 0) {
      ::sleep(1);
      ::_exit(7);
    }
  }
  const int status = testrun::run_suite(argc, argv, cases);
  if (own_child > 0) {
    int child_status = 0;
    pid_t waited = -1;
    while ((waited = ::waitpid(own_child, &child_status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != own_child)
      std::fprintf(stderr, "main's child: waitpid failed: %s\n", std::strerror(errno));
    else if (WIFEXITED(child_status))
      std::fprintf(stderr, "main's child: exit status %d\n", WEXITSTATUS(child_status));
    else
      std::fprintf(stderr, "main's child: ended by signal %d\n", WTERMSIG(child_status));
  }
  return status;
}
