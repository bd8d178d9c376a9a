// Signal handlers, exit hooks and fork hygiene talk to the system directly; this file
// holds all of it. The handlers may run at any moment on any thread, so they only read
// what was set up before and use only async-signal-safe calls (write, sigaction,
// raise, _exit): no allocation, no locks, no stdio.

#include "testrun/execution/crash_guard.hpp"

#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "testrun/execution/failure_notice.hpp"
#include "testrun/support/decimal_digits.hpp"
#include "testrun/support/exit_status.hpp"
#include "testrun/support/output_writer.hpp"
#include "testrun/support/platform_thread.hpp"
#include "testrun/support/sanitizer_build.hpp"

namespace testrun {
namespace {

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

struct Slot {
  std::atomic<const CaseDescriptor*> descriptor{nullptr};
  std::atomic<const CapturedOutput*> output{nullptr};
};

// Set up by the guard before any case starts and left alone until every case ended.
struct Armed {
  std::unique_ptr<Slot[]> slots;
  std::size_t capacity = 0;
  int fd = 2;
  CrashGuard::Audience audience = CrashGuard::Audience::Console;
  struct sigaction previous_abort {};
  struct sigaction previous_faults[std::size(fault_signals)]{};
  std::terminate_handler previous_terminate = nullptr;
};

Armed armed;
std::atomic<bool> guard_active{false};
std::atomic<bool> report_given{false};
std::atomic<bool> forked_child{false};

// --- async-signal-safe writing -------------------------------------------------------

void put(std::string_view text) { write_all(armed.fd, text); }

void put_number(long long value) {
  if (value < 0) put("-");
  DigitBuffer digits;
  put(decimal_digits(value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                               : static_cast<unsigned long long>(value),
                     digits));
}

// Why the process is ending, in pieces written one after the other in the order they
// are declared, so that a number or an exception's text needs no formatting first.
struct Reason {
  std::string_view lead{};            ///< "signal ", "exit(", "std::terminate (what(): "
  std::optional<long long> number{};  ///< a signal's number or an exit status
  std::string_view between{};         ///< what stands between the number and `detail`
  std::string_view detail{};          ///< a signal's description, an exception's text
  std::string_view close{};           ///< closes what `lead` opened
};

void put_reason(const Reason& reason) {
  put(reason.lead);
  if (reason.number) put_number(*reason.number);
  put(reason.between);
  put(reason.detail);
  put(reason.close);
}

// What the runner that started this process is told besides the output: nothing more
// when how the process ends (a signal, an exit status) says why, the reason otherwise.
enum class ParentNeeds : std::uint8_t { OutputOnly, OutputAndReason };

// Cases first, then their outputs: the names are the part that must get out even if
// reading another thread's half-written buffer goes wrong.
void put_console_report(const Reason& reason) {
  put("\nerror: ");
  put_reason(reason);
  put(" ended the process while these cases were running:\n");
  for (std::size_t i = 0; i < armed.capacity; ++i) {
    const CaseDescriptor* descriptor = armed.slots[i].descriptor.load();
    if (descriptor == nullptr) continue;
    put("    ");
    put(descriptor->name);
    put("\n");
  }
  for (std::size_t i = 0; i < armed.capacity; ++i) {
    const CaseDescriptor* descriptor = armed.slots[i].descriptor.load();
    const CapturedOutput* output = armed.slots[i].output.load();
    if (descriptor == nullptr || output == nullptr || output->empty()) continue;
    put("---- ");
    put(descriptor->name);
    put(" output so far ----\n");
    output->write_to(armed.fd);
    put("\n");
  }
}

// The parent knows the signal or exit status already; it needs the output and, when
// the process did not end by a signal of its own, why.
void put_parent_report(const Reason& reason, ParentNeeds needs) {
  put({&crash_tag, 1});
  for (std::size_t i = 0; i < armed.capacity; ++i) {
    const CapturedOutput* output = armed.slots[i].output.load();
    if (armed.slots[i].descriptor.load() == nullptr || output == nullptr) continue;
    output->write_to(armed.fd);
  }
  if (needs == ParentNeeds::OutputOnly) return;
  put("\n");
  put_reason(reason);
  put("\n");
}

// True for the one caller that gets to write the report.
bool claim_report() {
  return guard_active.load() && !forked_child.load() && !report_given.exchange(true);
}

void report(const Reason& reason, ParentNeeds parent_needs) {
  if (armed.audience == CrashGuard::Audience::Console) {
    put_console_report(reason);
  } else {
    put_parent_report(reason, parent_needs);
  }
}

// --- the hooks ------------------------------------------------------------------------

void on_fatal_signal(int number) {
  if (claim_report()) {
    report({.lead = "signal ",
            .number = number,
            .between = " (",
            .detail = signal_description(number),
            .close = ")"},
           ParentNeeds::OutputOnly);
  }
  // SA_RESETHAND has put the default back and SA_NODEFER lets it through at once, so
  // the process ends the way it would have without us.
  ::raise(number);
}

// Memory may be what ran out, so the reason is put together without allocating.
void on_terminate() {
  if (claim_report()) {
    Reason reason{.lead = "std::terminate"};
    if (const std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& error) {
        reason = {.lead = "std::terminate (what(): ", .detail = error.what(), .close = ")"};
      } catch (const CaseFailure& failure) {
        reason = {.lead = "std::terminate (a failing check outside any case: ",
                  .detail = failure.message,
                  .close = ")"};
      } catch (...) {
        reason = {.lead = "std::terminate (an exception that is not a std::exception)"};
      }
    }
    report(reason, ParentNeeds::OutputAndReason);
  }
  std::abort();
}

void on_process_exit(int status, void*) {
  if (!claim_report()) return;
  if (armed.audience == CrashGuard::Audience::Parent) {
    report({}, ParentNeeds::OutputOnly);
    ::_exit(status);
  }
  report({.lead = "exit(", .number = status, .close = ")"}, ParentNeeds::OutputOnly);
  ::_exit(failure_exit_status);
}

void on_quick_exit() {
  if (!claim_report()) return;
  report({.lead = "quick_exit()"}, ParentNeeds::OutputAndReason);
  ::_exit(failure_exit_status);
}

void in_child_after_fork() { forked_child.store(true); }

void install(int number, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  ::sigaction(number, &action, previous);
}

// Hooks that cannot be removed again are set once per process and stay idle while no
// guard is armed.
void register_process_hooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::on_exit(on_process_exit, nullptr);
    std::at_quick_exit(on_quick_exit);
    ::pthread_atfork(nullptr, nullptr, in_child_after_fork);
  });
}

}  // namespace

CrashGuard::CrashGuard(std::size_t capacity, int report_fd, Audience audience) {
  register_process_hooks();
  armed.capacity = capacity;
  armed.slots = std::make_unique<Slot[]>(capacity);
  armed.fd = report_fd;
  armed.audience = audience;
  report_given.store(false);
  install(SIGABRT, &armed.previous_abort);
  if (!sanitizer_owns_faults) {
    for (std::size_t i = 0; i < std::size(fault_signals); ++i)
      install(fault_signals[i], &armed.previous_faults[i]);
  }
  armed.previous_terminate = std::set_terminate(on_terminate);
  guard_active.store(true);
}

CrashGuard::~CrashGuard() {
  guard_active.store(false);
  std::set_terminate(armed.previous_terminate);
  if (!sanitizer_owns_faults) {
    for (std::size_t i = 0; i < std::size(fault_signals); ++i) {
      ::sigaction(fault_signals[i], &armed.previous_faults[i], nullptr);
    }
  }
  ::sigaction(SIGABRT, &armed.previous_abort, nullptr);
  armed.slots.reset();
  armed.capacity = 0;
}

RunningCase::RunningCase(const CaseDescriptor& descriptor, const CapturedOutput* output)
    : slot_(armed.capacity) {
  for (std::size_t i = 0; i < armed.capacity; ++i) {
    const CaseDescriptor* expected = nullptr;
    if (armed.slots[i].descriptor.compare_exchange_strong(expected, &descriptor)) {
      armed.slots[i].output.store(output);
      slot_ = i;
      return;
    }
  }
}

RunningCase::~RunningCase() {
  if (slot_ >= armed.capacity) return;
  armed.slots[slot_].output.store(nullptr);
  armed.slots[slot_].descriptor.store(nullptr);
}

bool run_in_progress() { return guard_active.load(); }

bool in_forked_child() { return forked_child.load(std::memory_order_relaxed); }

void stop_for_stray_failure(std::string_view message, SourcePosition where) {
  char name[16] = {};
  ::pthread_getname_np(::pthread_self(), name, sizeof name);
  std::string reason = "a failing check on thread '" + std::string(name) + "' (" +
                       std::to_string(current_thread_id()) +
                       "), which no case started through testrun::HelperThread, at " +
                       std::string(where.path) + ":" + std::to_string(where.line) + ":" +
                       std::to_string(where.column) + " (" + std::string(message) + ")";
  for (char& c : reason) {
    if (c == '\n') c = ' ';  // the error stays one line
  }
  if (claim_report()) report({.lead = reason}, ParentNeeds::OutputAndReason);
  ::_exit(failure_exit_status);
}

std::string_view signal_description(int number) {
  const char* description = ::sigdescr_np(number);
  return description != nullptr ? description : "unknown signal";
}

}  // namespace testrun
