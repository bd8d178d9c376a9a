/*
 * Starts a program with a controlled environment and standard output, gathers what it prints and
 * reports how it ended. run_process builds the child's argument and environment arrays, sets up
 * its descriptors as spawn file actions, starts it, and closes its own copies of the write ends.
 * It then lets `drain` read both outputs until they end or the time limit passes, and reaps the
 * child last, so a child with much to print is not left blocked on a full pipe. The text helpers
 * at the end work on the collected output.
 */
#include "support/subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

// POSIX leaves it to the program to declare this variable; child_environment walks it up to its
// closing null pointer.
extern char** environ;

namespace test_support {
namespace {

// A test run sharded by its caller must not shard the programs it starts in turn, nor
// write its caller's JUnit file or filter by its caller's filter.
bool inherited_but_not_wanted(std::string_view entry) {
  // A prefix ending in "=" names one variable: "TERM=" drops TERM but keeps TERMINFO. A prefix
  // without it, such as "TESTRUN_", drops a whole family.
  for (std::string_view prefix :
       {"TESTRUN_", "NO_COLOR=", "TERM=", "TEST_TOTAL_SHARDS=", "TEST_SHARD_INDEX=",
        "TEST_SHARD_STATUS_FILE=", "GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "XML_OUTPUT_FILE=",
        "TESTBRIDGE_", "TEST_PREMATURE_EXIT_FILE=", "TEST_TMPDIR="}) {
    if (entry.starts_with(prefix)) return true;
  }
  return false;
}

std::vector<std::string> child_environment(const Launch& launch) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string name(text.substr(0, text.find('=')));
    // A variable named in launch.environment is left out here whether it is to be set or removed.
    // The loop below appends those with a value, so a set variable stands once in the result and a
    // removed one not at all.
    if (inherited_but_not_wanted(text) || launch.environment.contains(name)) continue;
    entries.emplace_back(text);
  }
  for (const auto& [name, value] : launch.environment) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// The pointers lead into the strings of `texts`, so that vector must stay alive and unchanged for
// as long as the result is in use. The null pointer at the end is how exec finds the end of the
// array.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// The posix_spawn family returns the error number instead of setting errno, so `result` itself is
// what strerror is given.
void check(int result, const char* what) {
  if (result != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(result));
}

// Reads both descriptors to their ends at once, so that neither pipe fills up and
// blocks the child. A terminal's master reports EIO once the child is gone. Returns
// false when the deadline passed first.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err,
           std::chrono::steady_clock::time_point deadline) {
  std::vector<pollfd> fds;
  // out_fd is -1 when the child's standard output is not collected; standard error is read in
  // every case.
  if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
  fds.push_back({err_fd, POLLIN, 0});
  while (!fds.empty()) {
    // Rounded up, so that a remaining 0.4 ms counts as 1 ms and not as a deadline already passed.
    // Each wait is capped at 60 seconds, which keeps the value within an int; the loop then works
    // out the time left anew.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int ready =
        ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < fds.size();) {
      // Hang-ups and errors set revents too, so a closed pipe gets past this check and the read
      // below finds its end.
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (fds[i].fd == err_fd ? err : out).append(buffer, static_cast<std::size_t>(got));
        ++i;
      } else if (got < 0 && errno == EINTR) {
        ++i;
      } else {
        // End of file or a read error finishes this descriptor. The index stays put, because
        // erasing moves the next entry into its place.
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  return true;
}

}  // namespace

Finished run_process(const Launch& launch) {
  std::vector<std::string> argv_texts = launch.argv;
  std::vector<std::string> env_texts = child_environment(launch);
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);

  int err_pipe[2];
  // Close-on-exec keeps the pipe ends themselves out of the started program; the duplicates made
  // on descriptors 1 and 2 do not inherit the flag and stay open.
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int out_pipe[2] = {-1, -1};
  int parent_out = -1;
  posix_spawn_file_actions_t actions;
  check(::posix_spawn_file_actions_init(&actions), "file actions");
  check(::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0), "stdin");
  switch (launch.stdout_target) {
    case StdoutTarget::Pipe:
    case StdoutTarget::ClosedPipe:
      if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      check(::posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1), "stdout");
      parent_out = out_pipe[0];
      break;
    case StdoutTarget::Closed:
      check(::posix_spawn_file_actions_addclose(&actions, 1), "stdout");
      break;
    case StdoutTarget::DevFull:
      check(::posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0), "stdout");
      break;
    case StdoutTarget::Terminal: {
      // Raw mode switches off output processing, so the terminal passes "\n" on as it is instead
      // of turning it into "\r\n".
      termios raw{};
      ::cfmakeraw(&raw);
      if (::openpty(&out_pipe[0], &out_pipe[1], nullptr, &raw, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
      }
      ::fcntl(out_pipe[0], F_SETFD, FD_CLOEXEC);
      ::fcntl(out_pipe[1], F_SETFD, FD_CLOEXEC);
      check(::posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1), "stdout");
      parent_out = out_pipe[0];
      break;
    }
  }
  // File actions run in the order they were added. The duplications must come before the close of
  // everything from 3 up, which would otherwise take the pipe ends away first.
  check(::posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2), "stderr");
  // The child starts with the standard descriptors alone, as under a build system,
  // whatever this test's own parent left open in it.
  check(::posix_spawn_file_actions_addclosefrom_np(&actions, 3), "descriptors above 2");
  if (launch.stdout_target == StdoutTarget::ClosedPipe) {
    // The reader is gone before the child writes a byte.
    ::close(out_pipe[0]);
    parent_out = -1;
  }

  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, launch.program.value_or(argv_texts.front()).c_str(),
                                    &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);
  // While the parent holds a write end, the pipe does not report its end, and `drain` would wait
  // for the deadline even after the child is gone.
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  check(spawned, "posix_spawn");

  Finished finished;
  const auto deadline = std::chrono::steady_clock::now() + launch.time_limit;
  if (!drain(parent_out, err_pipe[0], finished.out, finished.err, deadline)) {
    ::kill(child, SIGKILL);
    finished.timed_out = true;
    finished.err +=
        "\n[test_support: killed after " + std::to_string(launch.time_limit.count()) + " s]\n";
  }
  ::close(err_pipe[0]);
  if (parent_out >= 0) ::close(parent_out);
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // The kernel's figure for the child covers the descendants it waited for.
  finished.peak_memory_kib = usage.ru_maxrss;
  // A child that exits with 101 gives 101; one ended by SIGABRT, signal 6, gives 128 + 6 = 134, as
  // a shell would report it.
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return finished;
}

// "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines, and a last line without a line end
// is still kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Continues after the piece just found, so "aa" is counted once in "aaa". An empty piece would be
// found at the same place for ever.
std::size_t occurrences(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// Moves on by one character, so "aa" is counted twice in "aaa".
std::size_t overlapping_occurrences(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + 1))
    ++count;
  return count;
}

std::string file_contents(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace test_support
