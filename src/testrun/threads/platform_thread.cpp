// Direct POSIX and Linux calls, because std::thread can neither choose its stack size
// (its default can be smaller than the main thread's) nor run on a stack it is given,
// nor name itself, nor give a signal handler a stack of its own, and std::thread::id
// is not the number the system shows for a thread. And because the runner stands in
// for pthread_create (see case_threads), the C library's own is looked up here: the
// next definition after ours, which is a sanitizer's when one intercepts it.

#include "testrun/threads/platform_thread.hpp"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "testrun/host/sanitizer_build.hpp"
#include "testrun/threads/stack_pool.hpp"

// ThreadSanitizer is linked into the program, where its pthread_create is a weak
// definition that ours replaces; its interceptor keeps a name of its own.
#if TESTRUN_THREAD_SANITIZER_BUILD
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                            void*);
#endif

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

// Worked out once, a fact of the program as loaded: kept here, not in the run session,
// as threads outside any run need it too.
std::size_t thread_record_room() {
  static const std::size_t room = [] {
    std::size_t thread_locals = 0;
    ::dl_iterate_phdr(add_thread_local_size, &thread_locals);
    return thread_locals + (std::size_t{64} << 10);
  }();
  return room;
}

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Looked up once, a fact of the program as loaded, like the room above.
CreateFunction next_create() noexcept {
#if TESTRUN_THREAD_SANITIZER_BUILD
  return &__interceptor_pthread_create;
#else
  static const CreateFunction next =
      reinterpret_cast<CreateFunction>(::dlsym(RTLD_NEXT, "pthread_create"));
  return next;
#endif
}

}  // namespace

void look_up_system_thread_start() noexcept { static_cast<void>(next_create()); }

int start_system_thread(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                        void* argument) noexcept {
  const CreateFunction create = next_create();
  return create != nullptr ? create(thread, attributes, start, argument) : ENOSYS;
}

// A signal stack set up before (a sanitizer sets its own on each thread it starts, and
// frees it when the thread ends) is put back once the work is done. Without one there
// is nothing to put back for a thread whose block serves another only once it has been
// joined, as the setting ends with the thread; a block given back before the thread
// ends must be let go of first.
SignalStack::SignalStack(void* memory, AfterUse after) {
  if (memory == nullptr) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = signal_stack_size;
  if (::sigaltstack(&stack, &previous_) != 0) return;
  restore_ = after == AfterUse::LetGo || (previous_.ss_flags & SS_DISABLE) == 0;
}

SignalStack::~SignalStack() {
  if (restore_) ::sigaltstack(&previous_, nullptr);
}

namespace {}  // namespace

// Everything the new thread reads belongs to the starting thread and outlives the
// join, so nothing is allocated on one thread and freed on the other.
struct PlatformThread::Handle {
  pthread_t thread{};
  char name[system_name_size]{};
  std::function<void()> work;
  StackBlock stacks;  ///< from the pool, kept for the next start, given back at the end
};

namespace {

// The C library's stack, with a guard region as deep as one of ours.
void use_system_stack(pthread_attr_t& attributes, std::size_t stack_size) {
  ::pthread_attr_setstacksize(&attributes, stack_size);
  ::pthread_attr_setguardsize(&attributes, guard_region_size(stack_size));
}

void* run_started(void* argument) {
  PlatformThread::Handle& handle = *static_cast<PlatformThread::Handle*>(argument);
  ::pthread_setname_np(::pthread_self(), handle.name);
  const SignalStack signal_stack(handle.stacks.signal_stack, SignalStack::AfterUse::KeepSet);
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
  if (!own_stack) use_system_stack(attributes, stack_size);
  start_error_ = start_system_thread(&handle_->thread, &attributes, run_started, handle_.get());
  // Should the C library refuse the stack all the same, its own, sized by it, then,
  // with the block's signal stack still.
  if (own_stack && start_error_ == EINVAL) {
    ::pthread_attr_destroy(&attributes);
    ::pthread_attr_init(&attributes);
    use_system_stack(attributes, stack_size);
    start_error_ = start_system_thread(&handle_->thread, &attributes, run_started, handle_.get());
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

void name_this_thread(std::string_view name) {
  char system_name[system_name_size];
  copy_system_thread_name(name, system_name);
  ::pthread_setname_np(::pthread_self(), system_name);
}

long current_thread_id() { return static_cast<long>(::gettid()); }

}  // namespace corvane::testrun
