// prctl and /proc, because nothing portable lets a process take in its orphaned
// descendants, end with its parent, or list its own children: wait() tells only of
// those that ended.

#include "testrun/processes/child_processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "testrun/processes/running_groups.hpp"

namespace corvane::testrun {
namespace {

// True when the calling process has a child, running or unreaped; leaves it unreaped.
bool has_children() {
  siginfo_t info{};
  return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

// The parent in a /proc/PID/stat line: the field after the state, which follows the
// name's closing parenthesis (a name may hold parentheses and spaces of its own).
pid_t parent_in_stat(const char* line) {
  const char* close = std::strrchr(line, ')');
  if (close == nullptr || close[1] != ' ' || close[2] == '\0' || close[3] != ' ') return 0;
  return static_cast<pid_t>(std::strtol(close + 4, nullptr, 10));
}

pid_t parent_of(const char* pid) {
  char path[64] = "/proc/";
  std::strncat(path, pid, sizeof path - 16);
  std::strcat(path, "/stat");
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char line[512];
  const ssize_t got = ::read(fd, line, sizeof line - 1);
  ::close(fd);
  if (got <= 0) return 0;
  line[got] = '\0';
  return parent_in_stat(line);
}

// The lock and the list are this file's: processes/ cannot see the run session, and
// neither is read by a handler.
std::mutex& new_children_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by new_children_mutex; empty while no run ends orphans.
std::optional<std::vector<pid_t>>& kept_children() {
  static std::optional<std::vector<pid_t>> kept;
  return kept;
}

}  // namespace

std::unique_lock<std::mutex> hold_new_children() {
  return std::unique_lock<std::mutex>(new_children_mutex());
}

void start_ending_orphans(std::vector<pid_t> children) {
  const std::lock_guard lock(new_children_mutex());
  kept_children() = std::move(children);
}

void stop_ending_orphans() {
  const std::lock_guard lock(new_children_mutex());
  kept_children().reset();
}

void end_orphans(const RunningGroups& running) {
  if (!has_children()) return;
  const std::lock_guard lock(new_children_mutex());
  if (!kept_children()) return;
  std::vector<pid_t> keep = *kept_children();
  for (const pid_t child : children_of_this_process()) {
    if (running.holds(child)) keep.push_back(child);
  }
  // A running case's process found here stays kept: new ones wait for the lock, and
  // one that ends meanwhile is reaped by its own thread, never by this one.
  end_children(keep);
}

bool take_in_orphans(bool on) noexcept {
  int before = 0;
  ::prctl(PR_GET_CHILD_SUBREAPER, &before);
  ::prctl(PR_SET_CHILD_SUBREAPER, on ? 1 : 0);
  return before != 0;
}

std::vector<pid_t> children_of_this_process() {
  std::vector<pid_t> children;
  if (!has_children()) return children;
  DIR* const proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    if (parent_of(entry->d_name) == self)
      children.push_back(static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10)));
  }
  ::closedir(proc);
  return children;
}

// A child that forks faster than it is ended keeps the loop going, but each round
// ends all it finds; the bound only keeps a process table that lies from hanging it.
void end_children(const std::vector<pid_t>& keep) {
  for (int round = 0; round < 10'000; ++round) {
    std::vector<pid_t> children = children_of_this_process();
    std::erase_if(children, [&](pid_t child) {
      return std::find(keep.begin(), keep.end(), child) != keep.end();
    });
    if (children.empty()) return;
    for (const pid_t child : children) ::kill(child, SIGKILL);
    for (const pid_t child : children) {
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
}

int parent_gone_signal() { return SIGRTMIN + 4; }

// Set first and checked after: a parent that ended before the setting took effect
// sent no signal, but left the process with another parent.
bool end_with_parent(pid_t parent, bool signal_handled) noexcept {
  const bool tied = ::prctl(PR_SET_PDEATHSIG, signal_handled ? parent_gone_signal() : SIGKILL) == 0;
  return !tied || ::getppid() == parent;
}

LeftBehind::LeftBehind()
    : before_(children_of_this_process()), took_in_orphans_(take_in_orphans()) {
  start_ending_orphans(before_);
}

LeftBehind::~LeftBehind() {
  stop_ending_orphans();
  end_children(before_);
  take_in_orphans(took_in_orphans_);
}

}  // namespace corvane::testrun
