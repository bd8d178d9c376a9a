#include "testrun/session/run_session.hpp"

#include <unistd.h>

#include "testrun/threads/platform_thread.hpp"

namespace corvane::testrun {

// A handler that read a lock-based atomic could wait for a lock its own thread holds.
static_assert(std::atomic<RunSession*>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<long>::is_always_lock_free);

std::atomic<RunSession*> RunSession::open_session_{nullptr};

RunSession& RunSession::process() noexcept {
  // Made once and never freed: a handler, an exit hook or a thread kept past its run may
  // read it at any time until the process is gone.
  static RunSession* const storage = new RunSession();
  return *storage;
}

RunSession* RunSession::open(bool backtraces) {
  RunSession* const storage = &process();
  RunSession* none = nullptr;
  if (!open_session_.compare_exchange_strong(none, storage)) return nullptr;
  storage->run_number_.fetch_add(1);
  storage->backtraces.store(backtraces);
  storage->backtrace_note_given.store(false);
  storage->forked_child.store(false);
  storage->forked_copy_recorded_failure = false;
  return storage;
}

void RunSession::close() noexcept {
  RunSession* self = this;
  open_session_.compare_exchange_strong(self, nullptr);
}

void RunSession::prepare_cases(std::size_t capacity) {
  cases.prepare(capacity);
  report_owner_.store(0);
}

Claim RunSession::claim_report() noexcept {
  if (!hooks_armed.load() || forked_child.load()) return Claim::NoGuard;
  const long self = current_thread_id();
  long owner = 0;
  if (report_owner_.compare_exchange_strong(owner, self)) return Claim::Granted;
  if (owner == closed) return Claim::NoGuard;
  return owner == self ? Claim::TakenHere : Claim::TakenElsewhere;
}

void RunSession::close_reporting() noexcept {
  long owner = 0;
  if (report_owner_.compare_exchange_strong(owner, closed)) return;
  if (owner != closed && owner != current_thread_id()) wait_for_the_end();
}

bool RunSession::reported_elsewhere() const noexcept {
  const long owner = report_owner_.load();
  return owner != 0 && owner != closed && owner != current_thread_id();
}

void RunSession::yield_to_a_report() const noexcept {
  if (reported_elsewhere()) wait_for_the_end();
}

void wait_for_the_end() noexcept {
  while (true) ::pause();
}

bool backtraces_enabled() {
  const RunSession* session = RunSession::active();
  return session != nullptr && session->backtraces.load(std::memory_order_relaxed);
}

}  // namespace corvane::testrun
