// A suite whose report runs out of memory while a case is still running: on the
// runner's main thread, the one that runs the report, every allocation of a mebibyte
// or more fails, and one case fails with an output that large, which the console
// report keeps for its failures section.

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "testrun/testrun.hpp"

namespace {

constexpr std::size_t refused_size = std::size_t{1} << 20;

bool on_main_thread() { return ::gettid() == ::getpid(); }

void* allocate(std::size_t size) {
  if (size >= refused_size && on_main_thread()) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Every form replaced that pairs with the plain delete, so that what the sanitizers see
// allocated and freed always matches.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

// Still running when the report fails, so the runner must let it end (or end its
// process) before it goes.
TESTRUN_CASE(a_case_still_running) { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }

TESTRUN_CASE(b_case_failing_with_a_large_output) {
  const std::string line(1023, 'x');
  for (std::size_t written = 0; written < 2 * refused_size; written += line.size() + 1)
    std::printf("%s\n", line.c_str());
  testrun::check(false);
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }
