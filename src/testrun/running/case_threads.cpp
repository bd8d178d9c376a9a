// A thread that a case starts without testrun::HelperThread (a std::thread, or a
// pthread of a C library under test) runs on a stack the C library made, with no stack
// for signal handlers: an overflow there ends the process before any handler can run,
// and a crash on it cannot tell which case it belongs to. Nothing in the C library
// runs code of ours when a thread starts, so this file defines pthread_create for the
// process: the thread is started by the C library's own (see start_system_thread),
// first giving it a signal stack and, when a case started it, a place among that
// case's threads for as long as its start routine runs. Its own stack and everything
// else stay as the caller asked; one that asked for nothing (a std::thread) gets the
// C library's defaults with a guard region as deep as a case thread's (see
// stack_pool), so that a frame larger than its stack faults there too.
//
// pthread_exit and pthread_cancel are defined here as well, to prepare the unwinder
// that ends the thread before the C library's own go on (see thread_exit_unwinding).
// ThreadSanitizer stands in for pthread_exit itself, and its build shares the unwinder.

#include "testrun/running/case_threads.hpp"

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <optional>

#include "testrun/host/sanitizer_build.hpp"
#include "testrun/running/case_context.hpp"
#include "testrun/session/running_cases.hpp"
#include "testrun/threads/platform_thread.hpp"
#include "testrun/threads/stack_pool.hpp"
#include "testrun/threads/thread_exit_unwinding.hpp"

namespace corvane::testrun {

void prepare_case_threads() noexcept { look_up_system_thread_start(); }

namespace {

// What the new thread is started with: made and freed by the C library's allocator, not
// by an operator new the suite may have replaced; plain data, so nothing to destroy.
struct Start {
  void* (*routine)(void*) = nullptr;
  void* argument = nullptr;
  StackBlock signal_stack;
  const CaseDescriptor* started_by = nullptr;  ///< the case that started it, if any
};

// The block goes back before the thread has ended (nobody need join it), so the signal
// stack is let go of first.
class ThreadSetUp {
 public:
  explicit ThreadSetUp(const StackBlock& block) : block_(block) {
    signal_stack_.emplace(block.signal_stack, SignalStack::AfterUse::LetGo);
  }
  ~ThreadSetUp() {
    signal_stack_.reset();
    give_back_stack(block_);
  }
  ThreadSetUp(const ThreadSetUp&) = delete;
  ThreadSetUp& operator=(const ThreadSetUp&) = delete;

 private:
  StackBlock block_;
  std::optional<SignalStack> signal_stack_;
};

// The C library's default attributes, their guard region made as deep as a case
// thread's; false when they cannot be had, and nothing to destroy then.
bool guarded_defaults(pthread_attr_t& attributes) {
  if (::pthread_getattr_default_np(&attributes) != 0) return false;
  std::size_t stack_size = 0;
  std::size_t guard = 0;
  ::pthread_attr_getstacksize(&attributes, &stack_size);
  ::pthread_attr_getguardsize(&attributes, &guard);
  const std::size_t wanted = guard_region_size(stack_size);
  if (guard < wanted) ::pthread_attr_setguardsize(&attributes, wanted);
  return true;
}

void* run_case_thread(void* argument) {
  Start start = *static_cast<Start*>(argument);
  std::free(argument);
  const ThreadSetUp set_up(start.signal_stack);
  if (start.started_by == nullptr) return start.routine(start.argument);
  // Its output goes where a thread's goes that no case captures; a crash report names
  // its case first, with the case's output so far.
  const CaseThreadMark running(*start.started_by, nullptr, CaseThreadMark::Role::Helper);
  return start.routine(start.argument);
}

}  // namespace
}  // namespace corvane::testrun

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) noexcept {
  namespace testrun = corvane::testrun;
  void* const memory = std::malloc(sizeof(testrun::Start));
  if (memory == nullptr) return EAGAIN;
  auto* const start = new (memory) testrun::Start();
  start->routine = routine;
  start->argument = argument;
  start->signal_stack = testrun::take_stack(0);
  const testrun::CaseContext* context = testrun::current_case_context();
  if (context != nullptr) start->started_by = context->descriptor;
  pthread_attr_t defaults;
  const bool guarded = attributes == nullptr && testrun::guarded_defaults(defaults);
  const int error = testrun::start_system_thread(thread, guarded ? &defaults : attributes,
                                                 testrun::run_case_thread, start);
  if (guarded) ::pthread_attr_destroy(&defaults);
  if (error != 0) {
    testrun::give_back_stack(start->signal_stack);
    std::free(start);
  }
  return error;
}

#if !TESTRUN_THREAD_SANITIZER_BUILD
extern "C" void pthread_exit(void* value) { corvane::testrun::exit_system_thread(value); }
#endif

extern "C" int pthread_cancel(pthread_t thread) {
  return corvane::testrun::cancel_system_thread(thread);
}
