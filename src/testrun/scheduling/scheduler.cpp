#include "testrun/scheduling/scheduler.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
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

// What a lane's starter needs beyond its own calls: starting, joining and handing
// over; with threads reused, the starter's stack is the cases'.
constexpr std::size_t starter_stack_size = std::size_t{256} << 10;
constexpr std::string_view starter_name = "case starter";
// A starter is a thread of its own, with its start, its stack's top and its thread
// record: it pays for itself in a lane that starts many cases, which the scheduler's
// thread would otherwise start one after another, not in a lane that starts a few.
constexpr std::size_t starter_pays_off_at = 32;  // cases per lane
// With starters and several threads (and no fail-fast, which starts nothing after a
// failure), each starter is given its next case while one runs, so that it goes on at
// once instead of waiting for the scheduler to report the case and hand out the next
// (a wake of two threads, dearer than a trivial case). A lane never holds more, as
// there are this many slots per lane and the fewest-held lane takes each case.
constexpr std::size_t starter_queue_depth = 2;
constexpr std::string_view thread_start_failure = "could not start a thread for this case";

struct Lane;

// One started case. The case thread (or the starter that runs it) writes `result` or
// `not_started` and then hands the slot over through the completion queue; everything
// else belongs to the scheduler's thread. Slots are used again once their case was
// reported, so a run has one per case that runs (or waits on a starter) at the same
// time rather than one per case.
struct Slot {
  const CaseDescriptor* descriptor = nullptr;
  std::size_t ended_before = 0;  ///< cases that had ended when this one started
  /// When the case is worth a warning; empty once it was warned, or with one thread.
  std::optional<Clock::time_point> warn_at;
  CaseFinished result;
  std::optional<StartFailure> not_started;
  PlatformThread thread;  ///< the case's own thread, without starters
  Lane* lane = nullptr;   ///< with starters, the one that runs the case
};

// With starters: one of the cases running at once. Its starter, a long-lived thread,
// takes the cases given to it in turn and starts and joins a thread for each (or, with
// threads reused, runs each itself), so that the lanes start their threads side by
// side instead of the scheduler's thread starting every one in turn.
struct Lane {
  PlatformThread starter;
  PlatformThread case_thread;
  bool starter_running = false;
  std::mutex handover;
  std::condition_variable given_or_stopped;
  // Under `handover`: the cases given and not yet taken, in order; `stop` ends the
  // starter once it has handed its case over, the given ones left untaken.
  std::array<Slot*, starter_queue_depth> given{};
  std::size_t first_given = 0;
  std::size_t given_count = 0;
  bool stop = false;
  bool ended = false;  ///< its starter was ended by a case (reused threads)
  // The scheduler's own: cases given and not reported, and the one of them waiting
  // behind the running one, whose warning time starts once that one ended.
  std::size_t unreported = 0;
  Slot* waiting = nullptr;
};

class Scheduler {
 public:
  Scheduler(std::span<const SelectedCase> cases, const ScheduleSettings& settings,
            RunListener& listener)
      : cases_(cases),
        settings_(settings),
        listener_(listener),
        starters_(uses_starters(cases, settings)),
        depth_(starters_ && lane_count(cases, settings) > 1 && !settings.fail_fast
                   ? starter_queue_depth
                   : 1),
        finished_(lane_count(cases, settings) * depth_),
        slots_(lane_count(cases, settings) * depth_),
        lanes_(starters_ ? lane_count(cases, settings) : 0) {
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
    if (!starters_) {
      for (Slot* slot : running_) slot->thread.join();
      return;
    }
    for (Lane& lane : lanes_) {
      if (!lane.starter_running) continue;
      {
        const std::lock_guard lock(lane.handover);
        lane.stop = true;
      }
      lane.given_or_stopped.notify_one();
      lane.starter.join();
    }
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
  // How many cases run at once.
  static std::size_t lane_count(std::span<const SelectedCase> cases,
                                const ScheduleSettings& settings) {
    return std::clamp<std::size_t>(cases.size(), 1, settings.threads);
  }

  static bool uses_starters(std::span<const SelectedCase> cases, const ScheduleSettings& settings) {
    const std::size_t lanes = lane_count(cases, settings);
    return settings.reuse_threads || (lanes > 1 && cases.size() >= starter_pays_off_at * lanes);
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
      slot.not_started.reset();
      slot.ended_before = ended_;
      idle_.pop_back();
      running_.push_back(&slot);
      const int error = start(slot);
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
        report(never_started(descriptor, {std::string(thread_start_failure), error}));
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

  // Hands the slot over however the thread leaves run_in_slot: a case that ends its
  // thread (pthread_exit) has its result in the slot by then.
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

  // Marks a lane whose starter its case ended, unless the case returned.
  class EndedWith {
   public:
    EndedWith(Lane& lane, const bool& returned) : lane_(lane), returned_(returned) {}
    ~EndedWith() {
      if (returned_) return;
      const std::lock_guard lock(lane_.handover);
      lane_.ended = true;
    }
    EndedWith(const EndedWith&) = delete;
    EndedWith& operator=(const EndedWith&) = delete;

   private:
    Lane& lane_;
    const bool& returned_;
  };

  // Starts the slot's case: on a thread of its own from here, or through the starter
  // of the lane with the fewest cases, started first when it is not running yet. 0, or
  // the error number.
  int start(Slot& slot) {
    const bool several = settings_.threads > 1;
    if (!starters_) {
      if (several) slot.warn_at = Clock::now() + settings_.long_running;
      return slot.thread.start(slot.descriptor->name, case_stack_size, [this, &slot] {
        const HandOver hand_over(finished_, slot);
        run_in_slot(slot);
      });
    }
    Lane& lane = *std::min_element(lanes_.begin(), lanes_.end(), [](const Lane& a, const Lane& b) {
      return a.unreported < b.unreported;
    });
    if (!lane.starter_running) {
      const int error =
          lane.starter.start(settings_.reuse_threads ? slot.descriptor->name : starter_name,
                             settings_.reuse_threads ? case_stack_size : starter_stack_size,
                             [this, &lane] { serve(lane); });
      if (error != 0) return error;
      lane.starter_running = true;
    }
    slot.lane = &lane;
    if (lane.unreported == 0) {
      if (several) slot.warn_at = Clock::now() + settings_.long_running;
    } else {
      lane.waiting = &slot;
    }
    ++lane.unreported;
    {
      const std::lock_guard lock(lane.handover);
      lane.given[(lane.first_given + lane.given_count) % lane.given.size()] = &slot;
      ++lane.given_count;
    }
    lane.given_or_stopped.notify_one();
    return 0;
  }

  // A slot's case was reported: the lane's next case, if one waited, runs since.
  void reported(Slot& slot) {
    if (slot.lane == nullptr) return;
    Lane& lane = *slot.lane;
    slot.lane = nullptr;
    --lane.unreported;
    restart_if_ended(lane);
    if (lane.waiting == nullptr) return;
    if (settings_.threads > 1) lane.waiting->warn_at = Clock::now() + settings_.long_running;
    lane.waiting = nullptr;
  }

  // A lane whose starter a case ended gets a new one, for the cases given to it.
  void restart_if_ended(Lane& lane) {
    std::size_t given = 0;
    {
      const std::lock_guard lock(lane.handover);
      if (!lane.ended) return;
      lane.ended = false;
      given = lane.given_count;
    }
    lane.starter_running = false;
    if (given == 0) return;
    const int error = lane.starter.start(lane.given[lane.first_given]->descriptor->name,
                                         case_stack_size, [this, &lane] { serve(lane); });
    if (error == 0) {
      lane.starter_running = true;
      return;
    }
    // No thread for them: the given cases come back as never started.
    const std::lock_guard lock(lane.handover);
    while (lane.given_count > 0) {
      Slot* const waiting = lane.given[lane.first_given];
      lane.first_given = (lane.first_given + 1) % lane.given.size();
      --lane.given_count;
      waiting->not_started = StartFailure{std::string(thread_start_failure), error};
      finished_.push(waiting);
    }
  }

  // On a lane's starter: each case given to it, on a new thread or on this one.
  void serve(Lane& lane) {
    while (true) {
      Slot* slot = nullptr;
      {
        // A condition variable rather than a semaphore, whose wait yields the
        // processor a dozen times before it sleeps.
        std::unique_lock lock(lane.handover);
        lane.given_or_stopped.wait(lock, [&] { return lane.given_count > 0 || lane.stop; });
        if (lane.stop) return;
        slot = lane.given[lane.first_given];
        lane.first_given = (lane.first_given + 1) % lane.given.size();
        --lane.given_count;
      }
      if (settings_.reuse_threads) {
        // A case that ends this thread (pthread_exit) ends the lane's starter with it:
        // the lane says so before its case is handed over, and is started anew.
        const HandOver hand_over(finished_, *slot);
        bool returned = false;
        const EndedWith ended_with(lane, returned);
        name_this_thread(slot->descriptor->name);
        run_in_slot(*slot);
        returned = true;
        continue;
      }
      if (const int error = lane.case_thread.start(slot->descriptor->name, case_stack_size,
                                                   [this, slot] { run_in_slot(*slot); });
          error != 0) {
        slot->not_started = StartFailure{std::string(thread_start_failure), error};
      } else {
        lane.case_thread.join();
      }
      finished_.push(slot);
    }
  }

  // On the case's thread.
  void run_in_slot(Slot& slot) {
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
      if (!starters_) slot->thread.join();
      reported(*slot);
      running_.erase(std::find(running_.begin(), running_.end(), slot));
      idle_.push_back(slot);
      if (slot->not_started) {
        retry_or_give_up(*slot);
        continue;
      }
      ++ended_;
      // Reported where it lies, then cleared for the slot's next case.
      report(std::move(slot->result));
      slot->result = {};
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

  void report(CaseFinished&& result) {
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

  const bool starters_;      // cases are started by their lanes' starters
  const std::size_t depth_;  // cases given to a lane at once
  // Declared before the slots, so that it outlives every thread that pushes into it.
  CompletionQueue<Slot*> finished_;  // in the order cases ended
  std::vector<Slot> slots_;
  std::vector<Lane> lanes_;     // with starters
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
