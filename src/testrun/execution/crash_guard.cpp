// Signal handlers, exit hooks and fork hygiene talk to the system directly; this file
// holds all of it. The handlers may run at any moment on any thread, so they only read
// what was set up before and use only async-signal-safe calls (write, kill, sigaction,
// raise, pause, _exit): no allocation, no locks, no stdio.

#include "testrun/execution/crash_guard.hpp"

#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
#include "testrun/support/running_groups.hpp"
#include "testrun/support/sanitizer_build.hpp"

namespace testrun {
namespace {

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Someone wants the run to stop: at the terminal, by kill, or as the terminal goes away.
constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Helper threads come and go in numbers no setting bounds; past this many at once, the
// output of the newest is missing from a crash report (it still joins its case's).
constexpr std::size_t helper_slots = 256;

struct Slot {
  std::atomic<const CaseDescriptor*> descriptor{nullptr};
  std::atomic<const CapturedOutput*> output{nullptr};
};

// Set up by the guard before any case starts and left alone until every case ended.
// The first `capacity` slots belong to cases' own threads, the rest to helper threads.
struct Armed {
  std::unique_ptr<Slot[]> slots;
  std::size_t capacity = 0;
  std::size_t slot_count = 0;
  int fd = 2;
  CrashGuard::Audience audience = CrashGuard::Audience::Console;
  const RunListener* document = nullptr;
  struct sigaction previous_abort {};
  struct sigaction previous_faults[std::size(fault_signals)]{};
  struct sigaction previous_stops[std::size(stop_signals)]{};
  bool stop_installed[std::size(stop_signals)]{};
  std::terminate_handler previous_terminate = nullptr;
};

Armed armed;
std::atomic<bool> guard_active{false};
std::atomic<bool> report_given{false};
std::atomic<long> reporting_thread{0};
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
  /// Set when the pieces above carry text of the case's: what a document says instead.
  std::string_view summary{};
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

void put_helper_outputs(const CaseDescriptor* descriptor, bool with_headings) {
  for (std::size_t i = armed.capacity; i < armed.slot_count; ++i) {
    const CapturedOutput* output = armed.slots[i].output.load();
    if (armed.slots[i].descriptor.load() != descriptor || output == nullptr || output->empty())
      continue;
    if (with_headings) {
      put("---- ");
      put(descriptor->name);
      put(" output so far (helper thread) ----\n");
    }
    output->write_to(armed.fd);
    if (with_headings) put("\n");
  }
}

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
    if (descriptor == nullptr) continue;
    const CapturedOutput* output = armed.slots[i].output.load();
    if (output != nullptr && !output->empty()) {
      put("---- ");
      put(descriptor->name);
      put(" output so far ----\n");
      output->write_to(armed.fd);
      put("\n");
    }
    put_helper_outputs(descriptor, true);
  }
}

// The parent knows the signal or exit status already; it needs the output and, when
// the process did not end by a signal of its own, why.
void put_parent_report(const Reason& reason, ParentNeeds needs) {
  put({&crash_tag, 1});
  for (std::size_t i = 0; i < armed.capacity; ++i) {
    const CaseDescriptor* descriptor = armed.slots[i].descriptor.load();
    const CapturedOutput* output = armed.slots[i].output.load();
    if (descriptor == nullptr || output == nullptr) continue;
    output->write_to(armed.fd);
    put_helper_outputs(descriptor, false);
  }
  if (needs == ParentNeeds::OutputOnly) return;
  put("\n");
  put_reason(reason);
  put("\n");
}

// What a document is told about the ending: the reason's own words when they are the
// runner's, `summary` when they would carry text of the case's; in either case only
// printable ASCII without markup, which any format can show as it is.
class Ending {
 public:
  explicit Ending(const Reason& reason) {
    if (!reason.summary.empty()) {
      add(reason.summary);
      return;
    }
    add(reason.lead);
    if (reason.number) {
      if (*reason.number < 0) add("-");
      DigitBuffer digits;
      const long long value = *reason.number;
      add(decimal_digits(value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                   : static_cast<unsigned long long>(value),
                         digits));
    }
    add(reason.between);
    add(reason.detail);
    add(reason.close);
  }
  std::string_view text() const { return {text_, size_}; }

 private:
  void add(std::string_view piece) {
    for (const char c : piece) {
      if (size_ == sizeof text_) return;
      const bool plain =
          c >= 0x20 && c <= 0x7E && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
      text_[size_++] = plain ? c : '?';
    }
  }
  char text_[192];
  std::size_t size_ = 0;
};

// Who writes the report: the first caller while a guard is armed. Any other caller
// finds it taken, by a thread that is still writing it or by itself (a fault inside
// the report, the abort() that follows std::terminate's report).
enum class Claim : std::uint8_t { Granted, TakenHere, TakenElsewhere, NoGuard };

Claim claim_report() {
  if (!guard_active.load() || forked_child.load()) return Claim::NoGuard;
  const long self = current_thread_id();
  if (!report_given.exchange(true)) {
    reporting_thread.store(self);
    return Claim::Granted;
  }
  return reporting_thread.load() == self ? Claim::TakenHere : Claim::TakenElsewhere;
}

// Another thread is writing the report and will end the process when it is done; this
// one cannot go on (it faulted, or it would end the process too early), so it waits.
[[noreturn]] void wait_for_the_end() {
  while (true) ::pause();
}

void report(const Reason& reason, ParentNeeds parent_needs) {
  if (armed.audience == CrashGuard::Audience::Console) {
    put_console_report(reason);
    if (armed.document != nullptr) armed.document->process_ending(Ending(reason).text());
  } else {
    put_parent_report(reason, parent_needs);
  }
}

// Ends the process the way signal `number` would have without us.
void end_by(int number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(number, &default_action, nullptr);
  ::raise(number);
}

Reason signal_reason(int number) {
  return {.lead = "signal ",
          .number = number,
          .between = " (",
          .detail = signal_description(number),
          .close = ")"};
}

// --- the hooks ------------------------------------------------------------------------

void on_fatal_signal(int number) {
  switch (claim_report()) {
    case Claim::Granted:
      report(signal_reason(number), ParentNeeds::OutputOnly);
      break;
    case Claim::TakenElsewhere:
      wait_for_the_end();
    case Claim::TakenHere:
    case Claim::NoGuard:
      break;
  }
  // SA_NODEFER lets the raised signal through at once, so the process ends the way it
  // would have without us.
  end_by(number);
}

// The report is claimed before the running isolated cases are ended: a case's thread
// wakes when its process goes, and from then on it must find the claim and keep its
// place in the report (see RunningCase). Then the processes go, before anything is
// written: whatever happens to the report, nothing a case started outlives the runner.
void on_stop_signal(int number) {
  const int saved_errno = errno;
  const Claim claim = claim_report();
  // A copy made by fork() inside a case holds the runner's table, not its children.
  if (!forked_child.load()) end_running_groups();
  switch (claim) {
    case Claim::Granted:
      report(signal_reason(number), ParentNeeds::OutputOnly);
      break;
    case Claim::TakenHere:
    case Claim::TakenElsewhere:
      // A report is being written, and the process ends when it is done.
      errno = saved_errno;
      return;
    case Claim::NoGuard:
      break;
  }
  end_by(number);
}

// Memory may be what ran out, so the reason is put together without allocating.
void on_terminate() {
  const Claim claim = claim_report();
  if (claim == Claim::TakenElsewhere) wait_for_the_end();
  if (claim == Claim::Granted) {
    Reason reason{.lead = "std::terminate"};
    if (const std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& error) {
        reason = {.lead = "std::terminate (what(): ",
                  .detail = error.what(),
                  .close = ")",
                  .summary = "std::terminate"};
      } catch (const CaseFailure& failure) {
        reason = {.lead = "std::terminate (a failing check outside any case: ",
                  .detail = failure.message,
                  .close = ")",
                  .summary = "std::terminate"};
      } catch (...) {
        reason = {.lead = "std::terminate (an exception that is not a std::exception)"};
      }
    }
    report(reason, ParentNeeds::OutputAndReason);
  }
  std::abort();
}

void on_process_exit(int status, void*) {
  const Claim claim = claim_report();
  if (claim == Claim::TakenElsewhere) wait_for_the_end();
  if (claim != Claim::Granted) return;
  if (armed.audience == CrashGuard::Audience::Parent) {
    report({}, ParentNeeds::OutputOnly);
    ::_exit(status);
  }
  report({.lead = "exit(", .number = status, .close = ")"}, ParentNeeds::OutputOnly);
  ::_exit(failure_exit_status);
}

void on_quick_exit() {
  const Claim claim = claim_report();
  if (claim == Claim::TakenElsewhere) wait_for_the_end();
  if (claim != Claim::Granted) return;
  report({.lead = "quick_exit()"}, ParentNeeds::OutputAndReason);
  ::_exit(failure_exit_status);
}

void in_child_after_fork() { forked_child.store(true); }

// The handler stays in place while it runs: a second fault on another thread must
// reach it too, and wait, instead of ending the process under the first one's report.
void install(int number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER | SA_ONSTACK;
  ::sigaction(number, &action, previous);
}

// A stop signal that was ignored when the run began (nohup, a background job) stays
// ignored.
void install_stop_handlers() {
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
    struct sigaction current {};
    ::sigaction(stop_signals[i], nullptr, &current);
    armed.stop_installed[i] = current.sa_handler != SIG_IGN;
    if (armed.stop_installed[i]) install(stop_signals[i], on_stop_signal, &armed.previous_stops[i]);
  }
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

CrashGuard::CrashGuard(std::size_t capacity, int report_fd, Audience audience,
                       const RunListener* document) {
  register_process_hooks();
  armed.capacity = capacity;
  armed.slot_count = capacity + helper_slots;
  armed.slots = std::make_unique<Slot[]>(armed.slot_count);
  armed.fd = report_fd;
  armed.audience = audience;
  armed.document = document;
  report_given.store(false);
  reporting_thread.store(0);
  install(SIGABRT, on_fatal_signal, &armed.previous_abort);
  if (!sanitizer_owns_faults) {
    for (std::size_t i = 0; i < std::size(fault_signals); ++i)
      install(fault_signals[i], on_fatal_signal, &armed.previous_faults[i]);
  }
  // The runner that started an isolated case's process ends it when it is told to
  // stop; the process itself has nothing to add.
  if (audience == Audience::Console) install_stop_handlers();
  armed.previous_terminate = std::set_terminate(on_terminate);
  guard_active.store(true);
}

CrashGuard::~CrashGuard() {
  guard_active.store(false);
  std::set_terminate(armed.previous_terminate);
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
    if (armed.stop_installed[i]) ::sigaction(stop_signals[i], &armed.previous_stops[i], nullptr);
    armed.stop_installed[i] = false;
  }
  if (!sanitizer_owns_faults) {
    for (std::size_t i = 0; i < std::size(fault_signals); ++i) {
      ::sigaction(fault_signals[i], &armed.previous_faults[i], nullptr);
    }
  }
  ::sigaction(SIGABRT, &armed.previous_abort, nullptr);
  armed.document = nullptr;
  armed.slots.reset();
  armed.capacity = 0;
  armed.slot_count = 0;
}

RunningCase::RunningCase(const CaseDescriptor& descriptor, const CapturedOutput* output, Role role)
    : slot_(armed.slot_count) {
  const std::size_t first = role == Role::Case ? 0 : armed.capacity;
  const std::size_t end = role == Role::Case ? armed.capacity : armed.slot_count;
  for (std::size_t i = first; i < end; ++i) {
    const CaseDescriptor* expected = nullptr;
    if (armed.slots[i].descriptor.compare_exchange_strong(expected, &descriptor)) {
      armed.slots[i].output.store(output);
      slot_ = i;
      return;
    }
  }
}

// Once a report is claimed, the process ends when it is written, and a case that is
// leaving now would only take its name and output out from under it: its thread waits
// for the end instead. Checked before the slot is emptied, so the report names the
// case; and after, since the report may have read the slot just before it was emptied
// and be reading the output this thread would otherwise go on to free.
RunningCase::~RunningCase() {
  if (slot_ >= armed.slot_count) return;
  const auto wait_if_reported_elsewhere = [] {
    if (report_given.load() && reporting_thread.load() != current_thread_id()) wait_for_the_end();
  };
  wait_if_reported_elsewhere();
  armed.slots[slot_].output.store(nullptr);
  armed.slots[slot_].descriptor.store(nullptr);
  wait_if_reported_elsewhere();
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
  const Claim claim = claim_report();
  if (claim == Claim::TakenElsewhere) wait_for_the_end();
  if (claim == Claim::Granted) {
    report({.lead = reason, .summary = "a failing check on a thread that no case started"},
           ParentNeeds::OutputAndReason);
  }
  ::_exit(failure_exit_status);
}

std::string_view signal_description(int number) {
  const char* description = ::sigdescr_np(number);
  return description != nullptr ? description : "unknown signal";
}

}  // namespace testrun
