// A stop that comes while a case's process is being started must still end that
// process's group: the table's `end_all` waits for a spawn in progress to record its
// group, and the spawning thread holds the stop signals back meanwhile.

#include "testrun/processes/running_groups.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace testrun = corvane::testrun;

extern char** environ;

namespace {

// A `sleep` leading a process group of its own, as an isolated case's process does.
pid_t start_sleeper_group() {
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  char program[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, program, nullptr, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
}

TEST(RunningGroups, EndingAllWaitsForTheGroupBeingStarted) {
  testrun::RunningGroups groups(1);
  std::atomic<bool> window_open{false};
  std::atomic<bool> stops_blocked{false};
  std::atomic<bool> stops_let_through_after{false};
  pid_t started = -1;
  const auto stops_in_mask = [] {
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return ::sigismember(&mask, SIGINT) + ::sigismember(&mask, SIGTERM) +
           ::sigismember(&mask, SIGHUP);
  };
  std::thread spawner([&] {
    {
      const testrun::RunningGroups::SpawnWindow window(groups);
      stops_blocked = stops_in_mask() == 3;
      window_open = true;
      // The stop comes now, while the group is not on record yet.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      started = start_sleeper_group();
      if (started > 0) groups.note(started);
    }
    stops_let_through_after = stops_in_mask() == 0;
  });
  while (!window_open) std::this_thread::yield();
  groups.end_all();
  spawner.join();
  ASSERT_GT(started, 0);
  EXPECT_TRUE(stops_blocked);
  EXPECT_TRUE(stops_let_through_after);
  int status = 0;
  // Killed by the stop: a sleeper left running would exit 0 after its 30 s.
  ASSERT_EQ(::waitpid(started, &status, 0), started);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

}  // namespace
