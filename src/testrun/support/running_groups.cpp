// kill() on a process group is the only way to reach what a case's process started;
// the table is a plain array of atomics so that a signal handler may walk it.

#include "testrun/support/running_groups.hpp"

#include <signal.h>

#include <atomic>
#include <memory>

namespace testrun {
namespace {

struct Table {
  std::unique_ptr<std::atomic<pid_t>[]> groups;
  std::size_t capacity = 0;
};

Table table;

}  // namespace

RunningGroups::RunningGroups(std::size_t capacity) {
  table.groups = std::make_unique<std::atomic<pid_t>[]>(capacity);
  table.capacity = capacity;
}

RunningGroups::~RunningGroups() {
  table.capacity = 0;
  table.groups.reset();
}

bool note_running_group(pid_t group) noexcept {
  for (std::size_t i = 0; i < table.capacity; ++i) {
    pid_t free = 0;
    if (table.groups[i].compare_exchange_strong(free, group)) return true;
  }
  return false;
}

void forget_running_group(pid_t group) noexcept {
  for (std::size_t i = 0; i < table.capacity; ++i) {
    pid_t expected = group;
    if (table.groups[i].compare_exchange_strong(expected, 0)) return;
  }
}

bool is_running_group(pid_t group) noexcept {
  for (std::size_t i = 0; i < table.capacity; ++i) {
    if (table.groups[i].load() == group) return true;
  }
  return false;
}

void end_running_groups() noexcept {
  for (std::size_t i = 0; i < table.capacity; ++i) {
    const pid_t group = table.groups[i].load();
    if (group > 0) ::kill(-group, SIGKILL);
  }
}

}  // namespace testrun
