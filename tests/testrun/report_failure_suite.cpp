// A suite whose report runs out of memory while a case is still running: on the
// runner's main thread, the one that runs the report, every allocation of a mebibyte
// or more fails, and one case fails with an output that large, which the console
// report keeps for its failures section.

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "testrun/testrun.hpp"

// ThreadSanitizer's runtime brings every form of new and delete with it, linked whole,
// so none can be replaced there: its build has the cases alone, and the test that runs
// this suite skips itself.
#define REPLACES_NEW 1
#if defined(__SANITIZE_THREAD__)
#undef REPLACES_NEW
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#undef REPLACES_NEW
#endif
#endif

namespace {

constexpr std::size_t refused_size = std::size_t{1} << 20;

}  // namespace

#ifdef REPLACES_NEW
namespace {

bool on_main_thread() { return ::gettid() == ::getpid(); }

void* allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
  if (size >= refused_size && on_main_thread()) throw std::bad_alloc();
  if (size == 0) size = 1;
  void* memory =
      alignment <= alignof(std::max_align_t)
          ? std::malloc(size)
          : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void* allocate_or_null(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Every form of new and delete is replaced: a sanitizer's runtime linked in whole brings
// its own set, which must then not be needed for any one of them, and what it sees
// allocated and freed always matches.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
#endif

// Still running when the report fails: it lingers for REPORT_FAILURE_LINGER_MS, then
// creates the file REPORT_FAILURE_MARK, so the test sees whether the runner let it
// end or ended its process.
TESTRUN_CASE(a_case_still_running) {
  const char* linger = std::getenv("REPORT_FAILURE_LINGER_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(linger ? std::atoi(linger) : 0));
  if (const char* mark = std::getenv("REPORT_FAILURE_MARK")) {
    if (std::FILE* file = std::fopen(mark, "w")) std::fclose(file);
  }
}

TESTRUN_CASE(b_case_failing_with_a_large_output) {
  const std::string line(1023, 'x');
  for (std::size_t written = 0; written < 2 * refused_size; written += line.size() + 1)
    std::printf("%s\n", line.c_str());
  testrun::check(false);
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }
