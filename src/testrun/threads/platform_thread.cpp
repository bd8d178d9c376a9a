// Direct POSIX and Linux calls, because std::thread can neither choose its stack size
// (its default can be smaller than the main thread's) nor run on a stack it is given,
// nor name itself, nor give a signal handler a stack of its own, and std::thread::id
// is not the number the system shows for a thread.

#include "testrun/threads/platform_thread.hpp"

#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "testrun/threads/stack_pool.hpp"

namespace corvane::testrun {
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

// The C library keeps a thread's own record and its thread-local variables at the top
// of a stack it is given, where they would shorten the stack asked for: they get room
// of their own on top of it. The modules loaded at start make the static block of
// thread-local variables, whose size is fixed from then on; the record and the
// library's reserve for modules loaded later fit in the margin.
int add_thread_local_size(dl_phdr_info* module, std::size_t, void* total) {
  for (ElfW(Half) i = 0; i < module->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = module->dlpi_phdr[i];
    if (header.p_type != PT_TLS) continue;
    const std::size_t align = header.p_align > 0 ? header.p_align : 1;
    *static_cast<std::size_t*>(total) += (header.p_memsz + align - 1) / align * align;
  }
  return 0;
}

std::size_t thread_record_room() {
  static const std::size_t room = [] {
    std::size_t thread_locals = 0;
    ::dl_iterate_phdr(add_thread_local_size, &thread_locals);
    return thread_locals + (std::size_t{64} << 10);
  }();
  return room;
}

// A case that recurses without end overflows its stack, and a handler for the fault
// cannot run on the stack that is full: each thread gets a stack for signal handlers
// beside its own (see stack_pool), so the crash report still names the case. A signal
// stack set up before (a sanitizer sets its own on each thread it starts, and frees it
// when the thread ends) is put back once the work is done; without one there is
// nothing to put back, as the setting ends with the thread and its block serves
// another thread only once this one has been joined.
class SignalStack {
 public:
  explicit SignalStack(void* memory) {
    if (memory == nullptr) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = signal_stack_size;
    restore_ = ::sigaltstack(&stack, &previous_) == 0 && (previous_.ss_flags & SS_DISABLE) == 0;
  }
  ~SignalStack() {
    if (restore_) ::sigaltstack(&previous_, nullptr);
  }
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  stack_t previous_{};
  bool restore_ = false;
};

}  // namespace

// Everything the new thread reads belongs to the starting thread and outlives the
// join, so nothing is allocated on one thread and freed on the other.
struct PlatformThread::Handle {
  pthread_t thread{};
  char name[system_name_size]{};
  std::function<void()> work;
  StackBlock stacks;  ///< from the pool, kept for the next start, given back at the end
};

namespace {

void* run_started(void* argument) {
  PlatformThread::Handle& handle = *static_cast<PlatformThread::Handle*>(argument);
  ::pthread_setname_np(::pthread_self(), handle.name);
  const SignalStack signal_stack(handle.stacks.signal_stack);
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

PlatformThread::~PlatformThread() {
  join();
  give_back_stack(handle_->stacks);
}

int PlatformThread::start(std::string_view name, std::size_t stack_size,
                          std::function<void()> work) {
  join();
  copy_system_thread_name(name, handle_->name);
  handle_->work = std::move(work);
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  // A scheduler's slot starts thread after thread on one object: it keeps its stacks,
  // and the pool is only for objects that start one thread each (helpers).
  const std::size_t block_size = stack_size + thread_record_room();
  if (handle_->stacks.stack_size != block_size) {
    give_back_stack(std::exchange(handle_->stacks, {}));
    handle_->stacks = take_stack(block_size);
  }
  const bool own_stack =
      handle_->stacks.stack != nullptr &&
      ::pthread_attr_setstack(&attributes, handle_->stacks.stack, handle_->stacks.stack_size) == 0;
  if (!own_stack) ::pthread_attr_setstacksize(&attributes, stack_size);
  start_error_ = ::pthread_create(&handle_->thread, &attributes, run_started, handle_.get());
  // Should the C library refuse the stack all the same, its own, sized by it, then,
  // with the block's signal stack still.
  if (own_stack && start_error_ == EINVAL) {
    ::pthread_attr_destroy(&attributes);
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, stack_size);
    start_error_ = ::pthread_create(&handle_->thread, &attributes, run_started, handle_.get());
  }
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

}  // namespace corvane::testrun
