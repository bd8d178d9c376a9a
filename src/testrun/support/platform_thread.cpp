// Direct POSIX and Linux calls, because std::thread can neither choose its stack size
// (its default can be smaller than the main thread's) nor name itself, nor give a
// signal handler a stack of its own, and std::thread::id is not the number the
// system shows for a thread.

#include "testrun/support/platform_thread.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace testrun {
namespace {

// The kernel keeps 15 bytes of a thread name and a terminator; cutting inside a UTF-8
// character would leave a broken one behind.
constexpr std::size_t system_name_size = 16;

void copy_system_thread_name(std::string_view name, char (&into)[system_name_size]) {
  std::size_t cut = name.size();
  if (cut >= system_name_size) {
    cut = system_name_size - 1;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  }
  name.copy(into, cut);
  into[cut] = '\0';
}

// A case that recurses without end overflows its stack, and a handler for the fault
// cannot run on the stack that is full: each thread gets a small stack for signal
// handlers, so the crash report still names the case. It is carved from the top of the
// thread's own stack, in the frame that runs the work: an overflow grows away from it,
// toward the guard page, and taking it costs neither an allocation nor a free. Left
// unwritten until a signal needs it, so a thread that never faults pays no pages.
constexpr std::size_t signal_stack_size = std::size_t{64} << 10;

class SignalStack {
 public:
  SignalStack() {
    stack_t stack{};
    stack.ss_sp = memory_;
    stack.ss_size = sizeof memory_;
    installed_ = ::sigaltstack(&stack, &previous_) == 0;
  }
  ~SignalStack() {
    if (installed_) ::sigaltstack(&previous_, nullptr);
  }
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  alignas(16) char memory_[signal_stack_size];
  stack_t previous_{};
  bool installed_ = false;
};

}  // namespace

// Everything the new thread reads belongs to the starting thread and outlives the
// join, so nothing is allocated on one thread and freed on the other.
struct PlatformThread::Handle {
  pthread_t thread{};
  char name[system_name_size]{};
  std::function<void()> work;
};

namespace {

void* run_started(void* argument) {
  PlatformThread::Handle& handle = *static_cast<PlatformThread::Handle*>(argument);
  ::pthread_setname_np(::pthread_self(), handle.name);
  const SignalStack signal_stack;
  handle.work();
  return nullptr;
}

}  // namespace

PlatformThread::PlatformThread() : handle_(std::make_unique<Handle>()) {}

PlatformThread::PlatformThread(std::string_view name, std::size_t stack_size,
                               std::function<void()> work)
    : PlatformThread() {
  start(name, stack_size, std::move(work));
}

PlatformThread::~PlatformThread() { join(); }

int PlatformThread::start(std::string_view name, std::size_t stack_size,
                          std::function<void()> work) {
  join();
  copy_system_thread_name(name, handle_->name);
  handle_->work = std::move(work);
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  // The signal stack comes on top, so the work has all of `stack_size` for itself.
  ::pthread_attr_setstacksize(&attributes, stack_size + signal_stack_size);
  start_error_ = ::pthread_create(&handle_->thread, &attributes, run_started, handle_.get());
  ::pthread_attr_destroy(&attributes);
  running_ = start_error_ == 0;
  return start_error_;
}

void PlatformThread::join() {
  if (!running_) return;
  ::pthread_join(handle_->thread, nullptr);
  running_ = false;
}

long current_thread_id() { return static_cast<long>(::gettid()); }

}  // namespace testrun
