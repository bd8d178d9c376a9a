#pragma once
// Every form of operator new and delete, replaced for a fixture suite that needs to watch
// or refuse allocations. Include it in one file of the suite, which defines
// `void before_allocation(std::size_t size)`: called before each allocation, it may throw
// std::bad_alloc or end the process. Every form is replaced, so that a sanitizer sees each
// allocation freed by its own kind.
//
// ThreadSanitizer's runtime brings every form with it, linked whole, so none can be
// replaced there: REPLACES_NEW is then left undefined, the suite runs without its hook,
// and the test that reads the hook's effect skips itself.

#include <cstddef>
#include <cstdlib>
#include <new>

#define REPLACES_NEW 1
#if defined(__SANITIZE_THREAD__)
#undef REPLACES_NEW
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#undef REPLACES_NEW
#endif
#endif

#ifdef REPLACES_NEW
void before_allocation(std::size_t size);

namespace replaced_new {

inline void* allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
  before_allocation(size);
  if (size == 0) size = 1;
  void* memory =
      alignment <= alignof(std::max_align_t)
          ? std::malloc(size)
          : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

inline void* allocate_or_null(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace replaced_new

void* operator new(std::size_t size) { return replaced_new::allocate(size); }
void* operator new[](std::size_t size) { return replaced_new::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return replaced_new::allocate_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return replaced_new::allocate_or_null(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return replaced_new::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return replaced_new::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return replaced_new::allocate_or_null(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return replaced_new::allocate_or_null(size, static_cast<std::size_t>(alignment));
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
