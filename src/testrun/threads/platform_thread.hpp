#pragma once
// The thread facilities the standard library does not offer, on the platform's own
// interface: a chosen stack size, a name the system shows, the system's thread id.

#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace corvane::testrun {

/// Stack size of case threads: the usual stack of a main thread, so a case can go as
/// deep as it could on the main thread or under another runner.
inline constexpr std::size_t case_stack_size = std::size_t{8} << 20;

/// A joinable thread with a stack of `stack_size` bytes whose system name is `name`
/// (cut to the 15 bytes the system keeps). Joins on destruction. Once joined it can
/// start again, so one that runs many threads in turn allocates nothing for each.
class PlatformThread {
 public:
  /// Nothing started yet.
  PlatformThread();
  /// Starts `work` on a new thread; `start_error()` tells whether that worked.
  PlatformThread(std::string_view name, std::size_t stack_size, std::function<void()> work);
  ~PlatformThread();
  PlatformThread(const PlatformThread&) = delete;
  PlatformThread& operator=(const PlatformThread&) = delete;

  /// Starts `work` on a new thread, after any earlier one was joined; returns what
  /// `start_error()` then returns.
  int start(std::string_view name, std::size_t stack_size, std::function<void()> work);

  /// 0, or the error number of the failed start.
  int start_error() const { return start_error_; }

  /// Waits for the thread to end, if one runs.
  void join();

  /// What the new thread is started with; its platform side is known only where
  /// the thread is made.
  struct Handle;

 private:
  std::unique_ptr<Handle> handle_;
  bool running_ = false;  // started and not joined yet
  int start_error_ = 0;
};

/// Gives the calling thread the system name `name`, cut as a started thread's is.
void name_this_thread(std::string_view name);

/// pthread_create as the C library (or a sanitizer in front of it) defines it, past the
/// stand-in the runner puts in front of it for the threads cases start.
int start_system_thread(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                        void* argument) noexcept;

/// Finds the function `start_system_thread` calls, which it otherwise does on its first
/// call.
void look_up_system_thread_start() noexcept;

/// While alive, the calling thread's signal handlers run on `memory`
/// (`signal_stack_size` bytes; null: nothing changes), so that one can report a stack
/// overflow. `LetGo` when the memory serves another thread before this one ends.
class SignalStack {
 public:
  enum class AfterUse : bool { KeepSet, LetGo };
  SignalStack(void* memory, AfterUse after);
  ~SignalStack();
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  stack_t previous_{};
  bool restore_ = false;
};

/// The operating system's identifier of the calling thread.
long current_thread_id();

}  // namespace corvane::testrun
