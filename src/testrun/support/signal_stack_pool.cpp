// mmap, because a signal stack wants a guard page below it (a handler that runs too
// deep faults there instead of writing over whatever the allocator put next to it)
// and pages that stay untouched, and so cost nothing, until a signal needs them.
//
// Why a pool at all: carved from the top of each thread's own stack, the signal stack
// pushed the thread's frames below the part of a finished thread's stack that the C
// library keeps when it caches the stack for the next thread; every case's pages were
// then released at its end and faulted in again by the next one.

#include "testrun/support/signal_stack_pool.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <vector>

namespace testrun {
namespace {

std::size_t guard_size() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// Never unmapped: a thread may be taking one while the process ends, and the pool
// holds no more stacks than threads ran at once.
struct Pool {
  std::mutex mutex;
  std::vector<void*> free;
};

Pool& pool() {
  static Pool* const instance = new Pool;  // outlives every thread, exit included
  return *instance;
}

void* map_signal_stack() noexcept {
  const std::size_t guard = guard_size();
  void* const block = ::mmap(nullptr, guard + signal_stack_size, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  if (::mprotect(block, guard, PROT_NONE) != 0) {
    ::munmap(block, guard + signal_stack_size);
    return nullptr;
  }
  return static_cast<char*>(block) + guard;
}

}  // namespace

void* take_signal_stack() noexcept {
  Pool& stacks = pool();
  {
    const std::lock_guard lock(stacks.mutex);
    if (!stacks.free.empty()) {
      void* const stack = stacks.free.back();
      stacks.free.pop_back();
      return stack;
    }
  }
  return map_signal_stack();
}

void give_back_signal_stack(void* stack) noexcept {
  if (stack == nullptr) return;
  Pool& stacks = pool();
  const std::lock_guard lock(stacks.mutex);
  try {
    stacks.free.push_back(stack);
  } catch (const std::bad_alloc&) {
    // Kept mapped but forgotten: a leak of one stack rather than a failed join.
  }
}

}  // namespace testrun
