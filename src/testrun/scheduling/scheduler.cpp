#include "testrun/scheduling/scheduler.hpp"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "testrun/running/run_case.hpp"
#include "testrun/scheduling/completion_queue.hpp"
#include "testrun/scheduling/ensure_time.hpp"
#include "testrun/session/run_session.hpp"
#include "testrun/text_helpers/error_text.hpp"
#include "testrun/threads/platform_thread.hpp"

namespace corvane::testrun {
namespace {

using Clock = std::chrono::steady_clock;

// One started case. The case thread writes `result` or `not_started` and then hands
// the slot over through the completion queue; everything else belongs to the
// scheduler's thread. Slots are used again once their case was reported, so a run
// has one per case that runs at the same time rather than one per case.
struct Slot {
  const CaseDescriptor* descriptor = nullptr;
  std::size_t ended_before = 0;  ///< cases that had ended when this one started
  /// When the case is worth a warning; empty once it was warned, or with one thread.
  std::optional<Clock::time_point> warn_at;
  CaseFinished result;
  std::optional<StartFailure> not_started;
  PlatformThread thread;
};

class Scheduler {
 public:
  Scheduler(std::span<const SelectedCase> cases, const ScheduleSettings& settings,
            RunListener& listener)
      : cases_(cases),
        settings_(settings),
        listener_(listener),
        finished_(slot_count(cases, settings)),
        slots_(slot_count(cases, settings)) {
    // Everything the run's bookkeeping needs is taken now, so that no step between
    // starting a thread and recording it can fail.
    idle_.reserve(slots_.size());
    running_.reserve(slots_.size());
    for (Slot& slot : slots_) idle_.push_back(&slot);
  }

  // An event that threw leaves cases running whose threads still write into their slots
  // and push into the queue: they end before any of it goes. Isolated cases are not
  // waited for, as nobody will read what they report.
  ~Scheduler() {
    RunSession* session = RunSession::active();
    if (!running_.empty() && settings_.isolation != nullptr && session != nullptr)
      session->groups.end_all();
    for (Slot* slot : running_) slot->thread.join();
  }

  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  SuiteFinished run() {
    const Clock::time_point begin = Clock::now();
    listener_.suite_started({cases_.size(), settings_.threads, settings_.shuffle_seed});
    while (true) {
      hand_out();
      if (running_.empty()) break;
      wait_and_report();
    }
    summary_.filtered_out = settings_.filtered_out;
    summary_.elapsed = Clock::now() - begin;
    listener_.suite_finished(summary_);
    return summary_;
  }

 private:
  static std::size_t slot_count(std::span<const SelectedCase> cases,
                                const ScheduleSettings& settings) {
    return std::clamp<std::size_t>(cases.size(), 1, settings.threads);
  }

  bool may_start() const {
    const bool waiting = !ready_.empty() || next_ < cases_.size();
    const bool after_an_end = running_.empty() || ended_ >= start_after_ends_;
    return waiting && !idle_.empty() && after_an_end && !stopped_ && !listener_.broken();
  }

  void hand_out() {
    while (may_start()) {
      if (ready_.empty()) {
        announce_next();
        continue;
      }
      const CaseDescriptor& descriptor = *ready_.front();
      Slot& slot = *idle_.back();
      slot.descriptor = &descriptor;
      slot.warn_at.reset();
      if (settings_.threads > 1) slot.warn_at = Clock::now() + settings_.long_running;
      slot.not_started.reset();
      slot.ended_before = ended_;
      idle_.pop_back();
      running_.push_back(&slot);
      Slot* raw = &slot;
      const int error =
          slot.thread.start(descriptor.name, case_stack_size, [this, raw] { run_in_slot(*raw); });
      if (error != 0) {
        running_.pop_back();
        idle_.push_back(&slot);
        // Threads (or the memory for their stacks) run short while many cases run;
        // one of them ending gives some back, so the case waits for that. Only with
        // nothing running is there no hope left.
        if (!running_.empty()) {
          start_after_ends_ = ended_ + 1;
          return;
        }
        ready_.pop_front();
        report(never_started(descriptor, {"could not start a thread for this case", error}));
        continue;
      }
      ready_.pop_front();
    }
  }

  // Every case is announced once, in run order, before it first waits to be started.
  void announce_next() {
    const SelectedCase& next = cases_[next_++];
    listener_.case_started(*next.descriptor);
    if (next.run) {
      ready_.push_back(next.descriptor);
      return;
    }
    CaseFinished ignored;
    ignored.descriptor = next.descriptor;
    ignored.outcome = CaseOutcome::Ignored;
    report(std::move(ignored));
  }

  // Hands the slot over however the case's thread leaves run_in_slot: a case that
  // ends its thread (pthread_exit) has its result in the slot by then.
  class HandOver {
   public:
    HandOver(CompletionQueue<Slot*>& finished, Slot& slot) : finished_(finished), slot_(slot) {}
    ~HandOver() { finished_.push(&slot_); }
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

   private:
    CompletionQueue<Slot*>& finished_;
    Slot& slot_;
  };

  // On the case's thread.
  void run_in_slot(Slot& slot) {
    const HandOver hand_over(finished_, slot);
    if (settings_.isolation == nullptr) {
      run_case_on_this_thread(*slot.descriptor, settings_.output, slot.result);
    } else {
      auto outcome = settings_.isolation->run(*slot.descriptor, settings_.output);
      if (auto* failure = std::get_if<StartFailure>(&outcome)) {
        slot.not_started = std::move(*failure);
      } else {
        slot.result = std::move(std::get<CaseFinished>(outcome));
      }
    }
  }

  static CaseFinished never_started(const CaseDescriptor& descriptor, const StartFailure& failure) {
    std::string output =
        "error: " + failure.what + ": " + error_text(failure.error) + "; the case never ran\n";
    CaseFinished result;
    result.descriptor = &descriptor;
    result.outcome = CaseOutcome::Failed;
    result.failure =
        FailureDetail::at_declaration(descriptor, output.substr(0, output.size() - 1), output);
    result.output = std::move(output);
    return result;
  }

  // The earliest moment a running case becomes worth a warning, if any can.
  std::optional<Clock::time_point> next_warning() const {
    std::optional<Clock::time_point> earliest;
    for (const Slot* slot : running_) {
      if (slot->warn_at && (!earliest || *slot->warn_at < *earliest)) earliest = slot->warn_at;
    }
    return earliest;
  }

  void wait_and_report() {
    for (Slot* slot : finished_.take(next_warning())) {
      slot->thread.join();
      running_.erase(std::find(running_.begin(), running_.end(), slot));
      idle_.push_back(slot);
      if (slot->not_started) {
        retry_or_give_up(*slot);
        continue;
      }
      ++ended_;
      report(std::exchange(slot->result, {}));
    }
    warn_long_running();
  }

  // A case's process (or its thread there) could not be started: as with a thread
  // here, it waits for a running case to end and is tried again then, or at once when
  // one ended while it was being started. With nothing to wait for, it fails.
  void retry_or_give_up(const Slot& slot) {
    if (ended_ > slot.ended_before || !running_.empty()) {
      ready_.push_back(slot.descriptor);
      start_after_ends_ = std::max(start_after_ends_, slot.ended_before + 1);
      return;
    }
    report(never_started(*slot.descriptor, *slot.not_started));
  }

  void warn_long_running() {
    const Clock::time_point now = Clock::now();
    for (Slot* slot : running_) {
      if (!slot->warn_at || now < *slot->warn_at) continue;
      slot->warn_at.reset();
      listener_.case_still_running(
          *slot->descriptor,
          std::chrono::duration_cast<std::chrono::seconds>(settings_.long_running));
    }
  }

  void report(CaseFinished result) {
    if (settings_.ensure_time)
      ensure_time(result, *settings_.ensure_time, settings_.output.capture,
                  settings_.output.notice_fd);
    switch (result.outcome) {
      case CaseOutcome::Passed:
        ++summary_.passed;
        break;
      case CaseOutcome::Failed:
        ++summary_.failed;
        if (settings_.fail_fast) stopped_ = true;
        break;
      case CaseOutcome::Ignored:
        ++summary_.ignored;
        break;
    }
    listener_.case_finished(result);
  }

  std::span<const SelectedCase> cases_;
  const ScheduleSettings& settings_;
  RunListener& listener_;
  std::size_t next_ = 0;                     // the first case not announced yet
  std::deque<const CaseDescriptor*> ready_;  // announced, waiting for a thread
  std::size_t ended_ = 0;                    // cases that ran and ended
  std::size_t start_after_ends_ = 0;         // with cases running, start none before
  bool stopped_ = false;                     // fail-fast: a case failed
  SuiteFinished summary_;

  // Declared before the slots, so that it outlives every thread that pushes into it.
  CompletionQueue<Slot*> finished_;  // in the order cases ended
  std::vector<Slot> slots_;
  std::vector<Slot*> idle_;     // joined, ready for the next case
  std::vector<Slot*> running_;  // started and not joined yet
};

}  // namespace

SuiteFinished schedule_cases(std::span<const SelectedCase> cases, const ScheduleSettings& settings,
                             RunListener& listener) {
  ScheduleSettings effective = settings;
  effective.threads = std::max<std::size_t>(settings.threads, 1);
  return Scheduler(cases, effective, listener).run();
}

}  // namespace corvane::testrun
