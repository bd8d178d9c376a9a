#include "testrun/scheduling/scheduler.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "testrun/execution/run_case.hpp"
#include "testrun/scheduling/completion_queue.hpp"
#include "testrun/scheduling/ensure_time.hpp"
#include "testrun/support/error_text.hpp"
#include "testrun/support/platform_thread.hpp"

namespace testrun {
namespace {

using Clock = std::chrono::steady_clock;

// One started case. The case thread writes `result` or `not_started` and then hands
// the slot over through the completion queue; everything else belongs to the
// scheduler's thread. Slots are used again once their case was reported, so a run
// allocates one per case that runs at the same time rather than one per case.
struct Slot {
  const CaseDescriptor* descriptor = nullptr;
  Clock::time_point started;
  std::size_t ended_before = 0;  ///< cases that had ended when this one started
  bool reported_long_running = false;
  CaseFinished result;
  std::optional<StartFailure> not_started;
  PlatformThread thread;
};

class Scheduler {
 public:
  Scheduler(std::span<const SelectedCase> cases, const ScheduleSettings& settings,
            RunListener& listener)
      : cases_(cases), settings_(settings), listener_(listener) {}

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
  bool may_start() const {
    return (!retries_.empty() || next_ < cases_.size()) && running_.size() < settings_.threads &&
           !(waiting_for_an_end_ && !running_.empty()) && !stopped_ && !listener_.broken();
  }

  void hand_out() {
    while (may_start()) {
      // A case whose process could not be started comes first; it was announced already.
      const bool retry = !retries_.empty();
      const CaseDescriptor& descriptor = retry ? *retries_.front() : *cases_[next_].descriptor;
      if (!retry) {
        // A case whose thread could not be started was announced already.
        if (!announced_) listener_.case_started(descriptor);
        announced_ = true;
      }
      if (!retry && !cases_[next_].run) {
        take_next();
        CaseFinished ignored;
        ignored.descriptor = &descriptor;
        ignored.outcome = CaseOutcome::Ignored;
        report(std::move(ignored));
        continue;
      }
      std::unique_ptr<Slot> slot = spare_slot();
      slot->descriptor = &descriptor;
      slot->started = Clock::now();
      slot->reported_long_running = false;
      slot->not_started.reset();
      slot->ended_before = ended_;
      Slot* raw = slot.get();
      const int error = slot->thread.start(descriptor.name, case_stack_size, [this, raw] {
        if (settings_.isolation == nullptr) {
          raw->result = execute_case(*raw->descriptor, settings_.output);
        } else {
          auto outcome = settings_.isolation->run(*raw->descriptor, settings_.output);
          if (auto* failure = std::get_if<StartFailure>(&outcome)) {
            raw->not_started = std::move(*failure);
          } else {
            raw->result = std::move(std::get<CaseFinished>(outcome));
          }
        }
        finished_.push(raw);
      });
      if (error != 0) {
        spare_.push_back(std::move(slot));
        // Threads (or the memory for their stacks) run short while many cases run;
        // one of them ending gives some back, so the case waits for that. Only with
        // nothing running is there no hope left.
        if (!running_.empty()) return;
        take(retry);
        report(never_started(descriptor, {"could not start a thread for this case", error}));
        continue;
      }
      take(retry);
      running_.push_back(std::move(slot));
    }
  }

  std::unique_ptr<Slot> spare_slot() {
    if (spare_.empty()) return std::make_unique<Slot>();
    std::unique_ptr<Slot> slot = std::move(spare_.back());
    spare_.pop_back();
    return slot;
  }

  void take_next() {
    ++next_;
    announced_ = false;
  }

  void take(bool retry) {
    if (retry) {
      retries_.pop_front();
    } else {
      take_next();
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
    if (settings_.threads < 2) return earliest;
    for (const auto& slot : running_) {
      if (slot->reported_long_running) continue;
      const Clock::time_point due = slot->started + settings_.long_running;
      if (!earliest || due < *earliest) earliest = due;
    }
    return earliest;
  }

  void wait_and_report() {
    finished_.take(next_warning(), taken_);
    for (Slot* slot : taken_) {
      slot->thread.join();
      const auto found =
          std::find_if(running_.begin(), running_.end(),
                       [slot](const auto& candidate) { return candidate.get() == slot; });
      spare_.push_back(std::move(*found));
      running_.erase(found);
      if (slot->not_started) {
        retry_or_give_up(*slot);
        continue;
      }
      ++ended_;
      waiting_for_an_end_ = false;
      report(std::exchange(slot->result, {}));
    }
    warn_long_running();
  }

  // A case's process (or its thread there) could not be started: as with a thread
  // here, it waits for a running case to end and is tried again then, or at once when
  // one ended while it was being started. With nothing to wait for, it fails.
  void retry_or_give_up(const Slot& slot) {
    if (ended_ > slot.ended_before) {
      retries_.push_back(slot.descriptor);
      return;
    }
    if (!running_.empty()) {
      retries_.push_back(slot.descriptor);
      waiting_for_an_end_ = true;
      return;
    }
    report(never_started(*slot.descriptor, *slot.not_started));
  }

  void warn_long_running() {
    if (settings_.threads < 2) return;
    const Clock::time_point now = Clock::now();
    for (const auto& slot : running_) {
      if (slot->reported_long_running || now - slot->started < settings_.long_running) continue;
      slot->reported_long_running = true;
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
  std::size_t next_ = 0;
  bool announced_ = false;  // case_started was sent for cases_[next_]
  bool stopped_ = false;
  std::vector<std::unique_ptr<Slot>> running_;
  std::deque<const CaseDescriptor*> retries_;  // announced, waiting to be started again
  std::size_t ended_ = 0;                      // cases that ran and ended
  bool waiting_for_an_end_ = false;            // a start failed while others ran
  std::vector<std::unique_ptr<Slot>> spare_;   // joined, ready for the next case
  SuiteFinished summary_;

  CompletionQueue<Slot*> finished_;  // in the order cases ended
  std::vector<Slot*> taken_;         // what the last wake-up took from `finished_`
};

}  // namespace

SuiteFinished run_cases(std::span<const SelectedCase> cases, const ScheduleSettings& settings,
                        RunListener& listener) {
  ScheduleSettings effective = settings;
  effective.threads = std::max<std::size_t>(settings.threads, 1);
  return Scheduler(cases, effective, listener).run();
}

}  // namespace testrun
