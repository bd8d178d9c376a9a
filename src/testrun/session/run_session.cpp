#include "testrun/session/run_session.hpp"

#include <unistd.h>

#include "testrun/threads/platform_thread.hpp"

namespace corvane::testrun {

// A handler that read a lock-based atomic could wait for a lock its own thread holds.
static_assert(std::atomic<RunSession*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<long>::is_always_lock_free);

std::atomic<RunSession*> RunSession::open_session_{nullptr};

std::unique_ptr<RunSession> RunSession::open(bool backtraces) {
  std::unique_ptr<RunSession> session(new RunSession());
  session->backtraces.store(backtraces);
  RunSession* none = nullptr;
  if (!open_session_.compare_exchange_strong(none, session.get())) return nullptr;
  return session;
}

RunSession::~RunSession() {
  RunSession* self = this;
  open_session_.compare_exchange_strong(self, nullptr);
}

void RunSession::prepare_cases(std::size_t capacity) {
  cases.prepare(capacity);
  report_claimed_.store(false);
  reporting_thread_.store(0);
}

Claim RunSession::claim_report() noexcept {
  if (!hooks_armed.load() || forked_child.load()) return Claim::NoGuard;
  const long self = current_thread_id();
  if (!report_claimed_.exchange(true)) {
    reporting_thread_.store(self);
    return Claim::Granted;
  }
  // The claimant stores its id right after the exchange; until then it is not this one.
  return reporting_thread_.load() == self ? Claim::TakenHere : Claim::TakenElsewhere;
}

bool RunSession::reported_elsewhere() const noexcept {
  return report_claimed_.load() && reporting_thread_.load() != current_thread_id();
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
