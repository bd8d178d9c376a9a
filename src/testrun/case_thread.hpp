#pragma once
// The thread a case runs on.

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace testrun {

/// Stack size of case threads. Cases are straight sequences of checks, so 1 MiB
/// leaves a wide margin and keeps the address space of many concurrent threads
/// small; sanitizers enlarge frames and keep their own shadows on the stack, so
/// their builds keep the platform's usual 8 MiB.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t case_stack_size = std::size_t{8} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr std::size_t case_stack_size = std::size_t{8} << 20;
#else
inline constexpr std::size_t case_stack_size = std::size_t{1} << 20;
#endif
#else
inline constexpr std::size_t case_stack_size = std::size_t{1} << 20;
#endif

/// A joinable thread with the case stack size whose system name is `name`
/// (cut to the 15 bytes the system keeps).
class CaseThread {
 public:
  /// Starts `work` on a new thread; `started()` tells whether that worked.
  CaseThread(std::string_view name, std::function<void()> work);
  ~CaseThread();
  CaseThread(const CaseThread&) = delete;
  CaseThread& operator=(const CaseThread&) = delete;

  /// 0, or the error number of the failed start.
  int start_error() const { return start_error_; }

  /// Waits for the thread to end.
  void join();

 private:
  struct Start;
  pthread_t thread_{};
  int start_error_ = 0;
  bool joinable_ = false;
};

}  // namespace testrun
