// mmap, because a stack wants guard pages (an overflow faults there instead of writing
// over whatever the allocator put next to it) and pages that cost nothing until used.
//
// Why the threads' stacks are ours: the C library caches a finished thread's stack for
// the next thread, but releases all of its pages but the top few with
// madvise(MADV_DONTNEED), so every case faulted its pages in anew; and its cache holds
// fewer 8 MiB stacks than cases run at once. A stack of ours keeps its pages from one
// case to the next, and the signal stack beside it keeps the case's frames where they
// were used before. The pool holds no more blocks than threads ran at once.

#include "testrun/threads/stack_pool.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <vector>

namespace corvane::testrun {
namespace {

std::size_t page_size() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

std::size_t rounded_to_pages(std::size_t size) {
  const std::size_t page = page_size();
  return (size + page - 1) / page * page;
}

// Never unmapped: a thread may be taking one while the process ends.
struct Pool {
  std::mutex mutex;
  std::vector<StackBlock> free;
};

Pool& pool() {
  static Pool* const instance = new Pool;  // outlives every thread, exit included
  return *instance;
}

// From the lowest address: a guard page, the thread's stack (which grows down toward
// that guard), a guard page, the signal stack (which grows down toward the second).
StackBlock map_block(std::size_t stack_size) noexcept {
  const std::size_t guard = page_size();
  const std::size_t stack = rounded_to_pages(stack_size);
  const std::size_t total = guard + stack + guard + signal_stack_size;
  void* const mapped = ::mmap(nullptr, total, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapped == MAP_FAILED) return {};
  char* const base = static_cast<char*>(mapped);
  // A stack is touched a few pages at its top; where the system backs memory with huge
  // pages unasked, one would make each slot clear and keep 2 MiB for them.
  static_cast<void>(::madvise(mapped, total, MADV_NOHUGEPAGE));
  if (::mprotect(base, guard, PROT_NONE) != 0 ||
      ::mprotect(base + guard + stack, guard, PROT_NONE) != 0) {
    ::munmap(mapped, total);
    return {};
  }
  return {.stack = base + guard,
          .stack_size = stack_size,
          .signal_stack = base + guard + stack + guard};
}

}  // namespace

StackBlock take_stack(std::size_t stack_size) noexcept {
  Pool& blocks = pool();
  {
    const std::lock_guard lock(blocks.mutex);
    for (std::size_t i = blocks.free.size(); i-- > 0;) {
      if (blocks.free[i].stack_size != stack_size) continue;
      const StackBlock block = blocks.free[i];
      blocks.free[i] = blocks.free.back();
      blocks.free.pop_back();
      return block;
    }
  }
  return map_block(stack_size);
}

void give_back_stack(const StackBlock& block) noexcept {
  if (block.stack == nullptr) return;
  Pool& blocks = pool();
  const std::lock_guard lock(blocks.mutex);
  try {
    blocks.free.push_back(block);
  } catch (const std::bad_alloc&) {
    // Kept mapped but forgotten: a leak of one block rather than a failed join.
  }
}

}  // namespace corvane::testrun
