// mmap, because a stack wants a guard region (an overflow faults there instead of writing
// over whatever the allocator put next to it) and pages that cost nothing until used.
//
// Why the threads' stacks are ours: the C library caches a finished thread's stack for
// the next thread, but releases all of its pages but the top few with
// madvise(MADV_DONTNEED), so every case faulted its pages in anew; and its cache holds
// fewer 8 MiB stacks than cases run at once. A stack of ours keeps its pages from one
// case to the next, and the signal stack beside it keeps the case's frames where they
// were used before. The pool holds no more blocks than threads ran at once.
//
// A compiler that does not probe its frames (g++ and clang++ without
// -fstack-clash-protection) moves the stack pointer by a whole frame at once: a local
// array larger than the stack then starts below it, and a single guard page is jumped.
// Below each stack lies a region that is never readable, as large as the stack and at
// least 1 MiB (what kernels keep below a main thread's stack), so a frame up to twice
// the stack faults there instead of landing in the next block. It is address space
// only: no page of it is ever backed.

#include "testrun/threads/stack_pool.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace corvane::testrun {
namespace {

// A fact of the process, asked three times for every block otherwise.
std::size_t page_size() {
  static const std::size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return size;
}

std::size_t rounded_to_pages(std::size_t size) {
  const std::size_t page = page_size();
  return (size + page - 1) / page * page;
}

}  // namespace

std::size_t guard_region_size(std::size_t stack_size) noexcept {
  return std::max(minimum_guard_region, rounded_to_pages(stack_size));
}

namespace {

// Never unmapped: a thread may be taking one while the process ends. A global of this
// file's rather than the run session's: the pool serves threads outside any run too,
// and threads/ cannot see the session.
struct Pool {
  std::mutex mutex;
  std::vector<StackBlock> free;
};

Pool& pool() {
  static Pool* const instance = new Pool;  // outlives every thread, exit included
  return *instance;
}

// From the lowest address: the guard region, the thread's stack (which grows down
// toward it), a guard page, the signal stack (which grows down toward that page). The
// whole block is mapped unreadable first, so that only the two stacks ever count
// against the system's memory commitment.
StackBlock map_block(std::size_t stack_size) noexcept {
  const std::size_t page = page_size();
  const std::size_t stack = rounded_to_pages(stack_size);
  const std::size_t guard = stack == 0 ? 0 : guard_region_size(stack);
  const std::size_t total = guard + stack + page + signal_stack_size;
  void* const mapped = ::mmap(nullptr, total, PROT_NONE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapped == MAP_FAILED) return {};
  char* const base = static_cast<char*>(mapped);
  char* const signal_stack = base + guard + stack + page;
  // A stack is touched a few pages at its top; where the system backs memory with huge
  // pages unasked, one would make each slot clear and keep 2 MiB for them.
  static_cast<void>(::madvise(mapped, total, MADV_NOHUGEPAGE));
  if ((stack != 0 && ::mprotect(base + guard, stack, PROT_READ | PROT_WRITE) != 0) ||
      ::mprotect(signal_stack, signal_stack_size, PROT_READ | PROT_WRITE) != 0) {
    ::munmap(mapped, total);
    return {};
  }
  return {.stack = stack != 0 ? base + guard : nullptr,
          .stack_size = stack_size,
          .signal_stack = signal_stack};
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
  if (block.signal_stack == nullptr) return;
  Pool& blocks = pool();
  const std::lock_guard lock(blocks.mutex);
  try {
    blocks.free.push_back(block);
  } catch (const std::bad_alloc&) {
    // Kept mapped but forgotten: a leak of one block rather than a failed join.
  }
}

}  // namespace corvane::testrun
