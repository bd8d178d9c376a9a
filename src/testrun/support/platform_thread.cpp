// Direct POSIX and Linux calls, because std::thread can neither choose its stack size
// (its default can be smaller than the main thread's) nor name itself, nor give a
// signal handler a stack of its own, and std::thread::id is not the number the
// system shows for a thread.

#include "testrun/support/platform_thread.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

namespace testrun {
namespace {

struct Start {
  std::string name;
  std::function<void()> work;
};

// The kernel keeps 15 bytes of a thread name; cutting inside a UTF-8 character
// would leave a broken one behind.
std::string system_thread_name(std::string_view name) {
  constexpr std::size_t kept = 15;
  if (name.size() <= kept) return std::string(name);
  std::size_t cut = kept;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

// A case that recurses without end overflows its stack, and a handler for the fault
// cannot run on the stack that is full: each thread gets a small stack for signal
// handlers, so the crash report still names the case. Kept for the thread's life, and
// left unwritten until a signal needs it, so a thread that never faults pays no pages.
class SignalStack {
 public:
  SignalStack() : memory_(new char[size]) {
    stack_t stack{};
    stack.ss_sp = memory_.get();
    stack.ss_size = size;
    installed_ = ::sigaltstack(&stack, &previous_) == 0;
  }
  ~SignalStack() {
    if (installed_) ::sigaltstack(&previous_, nullptr);
  }
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  static constexpr std::size_t size = std::size_t{64} << 10;
  std::unique_ptr<char[]> memory_;
  stack_t previous_{};
  bool installed_ = false;
};

void* run_started(void* argument) {
  const std::unique_ptr<Start> start(static_cast<Start*>(argument));
  ::pthread_setname_np(::pthread_self(), start->name.c_str());
  const SignalStack signal_stack;
  start->work();
  return nullptr;
}

}  // namespace

struct PlatformThread::Handle {
  pthread_t thread;
};

PlatformThread::PlatformThread(std::string_view name, std::size_t stack_size,
                               std::function<void()> work) {
  auto start = std::make_unique<Start>(Start{system_thread_name(name), std::move(work)});
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setstacksize(&attributes, stack_size);
  handle_ = std::make_unique<Handle>();
  start_error_ = ::pthread_create(&handle_->thread, &attributes, run_started, start.get());
  ::pthread_attr_destroy(&attributes);
  if (start_error_ == 0) {
    start.release();  // owned by the new thread now
  } else {
    handle_.reset();
  }
}

PlatformThread::~PlatformThread() { join(); }

void PlatformThread::join() {
  if (!handle_) return;
  ::pthread_join(handle_->thread, nullptr);
  handle_.reset();
}

long current_thread_id() { return static_cast<long>(::gettid()); }

}  // namespace testrun
