#include "testrun/running/run_case.hpp"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "testrun/failures/crash_guard.hpp"
#include "testrun/failures/failure_notice.hpp"
#include "testrun/files/output_writer.hpp"
#include "testrun/processes/exit_status.hpp"
#include "testrun/running/case_context.hpp"
#include "testrun/running/helper_tracking.hpp"
#include "testrun/running/section_tracker.hpp"
#include "testrun/running/stream_routing.hpp"
#include "testrun/threads/platform_thread.hpp"

namespace corvane::testrun {
namespace {

// Why a body stopped, as the notice and the expected-failure rule see it.
struct Stop {
  std::string message;
  SourcePosition where;
  std::vector<void*> backtrace;
};

// A case that throws something of its own is failed all the same; the notice can
// only point at the case's declaration, as the throw site is gone. A case that skips
// itself leaves its reason in `skipped`.
std::optional<Stop> run_body(const CaseDescriptor& descriptor,
                             std::optional<std::string>& skipped) {
  try {
    if (descriptor.row_body != nullptr) {
      descriptor.row_body(descriptor.row);
    } else if (descriptor.body != nullptr) {
      descriptor.body();
    }
    return std::nullopt;
  } catch (CaseFailure& failure) {
    return Stop{std::move(failure.message), failure.where, std::move(failure.backtrace)};
  } catch (CaseSkipped& skip) {
    skipped = std::move(skip.reason);
    return std::nullopt;
  } catch (const std::exception& error) {
    return Stop{error.what(), descriptor.declared_at(), {}};
  } catch (...) {
    // pthread_exit ends the thread through here, and must be let through (see
    // CaseEnd).
    detail::rethrow_if_forced_unwind();
    return Stop{
        "the case threw an exception that is not a std::exception", descriptor.declared_at(), {}};
  }
}

// pthread_exit (or a cancellation) on the case's own thread ends the thread, and the C
// library ends the process if the unwinding is stopped. So the case is judged on the
// way out instead, from the destructor of what stands around the body: the case fails
// alone, and its thread goes as it was told to.
constexpr std::string_view ended_by_thread_exit =
    "the case's own thread was ended (pthread_exit or a cancellation) before the case "
    "returned; end a thread of the case's own, or a testrun::HelperThread, that way instead";

// A process forked inside the case that came back here must not go on as a copy of
// the runner: its locks may be held by threads it does not have. It ends at once with
// a status its parent can read, its failure notice on its own standard error.
[[noreturn]] void end_forked_child(const CaseDescriptor& descriptor,
                                   const std::optional<Stop>& stop) {
  if (!stop) ::_exit(forked_copy_recorded_failure() ? failure_exit_status : 0);
  write_failure_notice({.thread_name = descriptor.name,
                        .thread_id = current_thread_id(),
                        .where = stop->where,
                        .message = stop->message,
                        .backtrace = &stop->backtrace},
                       2);
  ::_exit(failure_exit_status);
}

// The helper's own failure, if it had one, is the case's; otherwise the case fails
// for having left the helper running.
std::string unjoined_helpers_message(std::size_t count) {
  const bool one = count == 1;
  return "the case returned without joining " + std::to_string(count) +
         (one ? " testrun::HelperThread" : " testrun::HelperThread objects") +
         "; the runner waited for " + (one ? "its" : "their") +
         " work to end. Join every helper thread before the case returns";
}

// Failures recorded while the case went on come before whatever stopped it, if
// anything did: the first one's place is the case's, every kept message and notice is
// kept, and a line counts those past them.
Stop with_recorded(std::vector<RecordedFailure> recorded, std::size_t past_the_kept,
                   const std::optional<Stop>& stop, std::string& notice) {
  Stop merged{std::move(recorded.front().message), recorded.front().where, {}};
  std::string notices = std::move(recorded.front().notice);
  for (std::size_t i = 1; i < recorded.size(); ++i) {
    merged.message += '\n';
    merged.message += recorded[i].message;
    notices += recorded[i].notice;
  }
  if (past_the_kept > 0) {
    const std::string line = "and " + std::to_string(past_the_kept) +
                             " more failures recorded, each shown in the case's output";
    merged.message += '\n' + line;
    notices += '\n' + line + '\n';
  }
  if (stop) {
    merged.message += '\n';
    merged.message += stop->message;
  }
  notice = notices + notice;
  return merged;
}

// The note that explains why an expected failure did not count, or nothing.
std::optional<std::string> unmet_expectation(const ExpectedFailure& expected,
                                             const std::optional<Stop>& stop) {
  switch (expected.mode) {
    case ExpectedFailure::Mode::No:
      return std::nullopt;
    case ExpectedFailure::Mode::Yes:
      if (stop) return std::nullopt;
      return "note: the case returned normally, but it is marked as expected to fail\n";
    case ExpectedFailure::Mode::YesWithMessage:
      if (!stop) return "note: the case returned normally, but it is marked as expected to fail\n";
      if (stop->message.find(expected.message) != std::string::npos) return std::nullopt;
      return "note: the case failed as expected, but its failure message does not contain `" +
             std::string(expected.message) + "`\n";
  }
  return std::nullopt;
}

// A failure without a stop (an expected failure that did not happen) is reported
// with the runner's note and the case's declaration.
FailureDetail failure_detail(const CaseDescriptor& descriptor, const std::optional<Stop>& stop,
                             const std::optional<std::string>& note, std::string notice) {
  FailureDetail detail;
  const SourcePosition where = stop ? stop->where : descriptor.declared_at();
  detail.message = stop ? stop->message : std::string();
  if (note) {
    std::string_view line = *note;
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (!detail.message.empty()) detail.message += '\n';
    detail.message += line;
  }
  detail.path = std::string(where.path);
  detail.line = where.line;
  detail.column = where.column;
  detail.notice = std::move(notice);
  if (note) detail.notice += *note;
  return detail;
}

// A failure in one run of a case with sections is recorded, as an expectation's is, and
// the runs go on: a failing leaf keeps none of its siblings from running.
void record_stop(const CaseDescriptor& descriptor, CaseContext& context, Stop stop, int notice_fd) {
  std::string notice = failure_notice({.thread_name = descriptor.name,
                                       .thread_id = current_thread_id(),
                                       .where = stop.where,
                                       .message = stop.message,
                                       .backtrace = &stop.backtrace});
  write_to_case_stderr(notice, notice_fd);
  const std::lock_guard lock(context.mutex);
  context.recorded.push_back({std::move(stop.message), stop.where, std::move(notice)});
}

// The body, once per leaf section (once when it has none), each failure naming the
// sections its run entered. What stopped the last run is returned; the failures of
// the runs before it are recorded in `context`. A skip, in whichever run, ends the
// runs: the case had nothing more to try.
std::optional<Stop> run_sections(const CaseDescriptor& descriptor, CaseContext& context,
                                 int notice_fd, std::optional<std::string>& skipped) {
  SectionTracker sections(descriptor.name);
  const SectionTrackerScope scope(&sections);
  while (true) {
    sections.start_run();
    std::optional<Stop> stop = run_body(descriptor, skipped);
    if (skipped) return stop;
    if (stop) stop->message.insert(0, section_line());
    // A forked copy ends with its run, whatever its sections.
    if (!sections.more_runs() || in_forked_child()) return stop;
    if (stop) record_stop(descriptor, context, *std::move(stop), notice_fd);
    if (sections.runs() >= SectionTracker::run_limit) {
      return Stop{"the case's sections changed from run to run: after " +
                      std::to_string(SectionTracker::run_limit) +
                      " runs of its body some were still left; name each section with a "
                      "text that stays the same",
                  descriptor.declared_at(),
                  {}};
    }
  }
}

// Everything after the body: the helpers waited for, the streams taken back, and the
// outcome judged.
class CaseEnd {
 public:
  CaseEnd(const CaseDescriptor& descriptor, CaseContext& context, CapturedOutput* output,
          int notice_fd, CaseVerdict& run)
      : descriptor_(descriptor),
        context_(context),
        output_(output),
        notice_fd_(notice_fd),
        run_(run),
        started_(std::chrono::steady_clock::now()) {}

  // Reached without `body_returned` only by an unwinding that nothing stops.
  ~CaseEnd() {
    if (body_returned_) return;
    std::optional<Stop> stop =
        Stop{std::string(ended_by_thread_exit), descriptor_.declared_at(), {}};
    if (in_forked_child()) end_forked_child(descriptor_, stop);
    std::optional<std::string> no_skip;
    settle(stop, no_skip);
  }
  CaseEnd(const CaseEnd&) = delete;
  CaseEnd& operator=(const CaseEnd&) = delete;

  // The body's stop and skip are the caller's, judged in place rather than handed down.
  void body_returned(std::optional<Stop>& stop, std::optional<std::string>& skipped) {
    body_returned_ = true;
    // Before the helpers are waited for: a copy made by fork() has none of them.
    if (in_forked_child()) end_forked_child(descriptor_, stop);
    settle(stop, skipped);
  }

 private:
  void settle(std::optional<Stop>& stop, std::optional<std::string>& skipped) {
    std::size_t unjoined_helpers = 0;
    {
      // What the helpers wrote goes where the case's notices go.
      const CaseContextScope scope(&context_);
      // Still among the running cases meanwhile, so that a helper's crash names it.
      unjoined_helpers = settle_helpers(context_);
      run_.elapsed = std::chrono::steady_clock::now() - started_;
      // Before the notice, which must reach this case's buffer through streams the
      // case may have closed or rebuffered.
      if (output_ != nullptr) reclaim_standard_streams();
    }
    judge(stop, skipped, unjoined_helpers);
    capture_into(nullptr);
  }

  void judge(std::optional<Stop>& stop, std::optional<std::string>& skipped,
             std::size_t unjoined_helpers) {
    CaseContext& context = context_;
    const CaseDescriptor& descriptor = descriptor_;
    // Every helper thread's work is over; a failure of theirs already wrote its notice.
    std::string notice;
    if (!stop && context.helper_failure) {
      stop = Stop{std::move(context.helper_failure->message), context.helper_failure->where, {}};
      notice = std::move(context.helper_failure->notice);
    } else {
      if (!stop && unjoined_helpers > 0)
        stop = Stop{unjoined_helpers_message(unjoined_helpers), descriptor.declared_at(), {}};
      if (stop) {
        notice = failure_notice({.thread_name = descriptor.name,
                                 .thread_id = current_thread_id(),
                                 .where = stop->where,
                                 .message = stop->message,
                                 .backtrace = &stop->backtrace});
        write_to_case_stderr(notice, notice_fd_);
      }
    }
    if (!context.recorded.empty()) {
      stop =
          with_recorded(std::move(context.recorded), context.recorded_past_the_kept, stop, notice);
    }
    // A skip says the case had nothing to try, which neither passes nor fails it, nor
    // meets or misses an expected failure; a failure before it, or a helper's, still
    // counts.
    if (skipped && !stop) {
      run_.outcome = CaseOutcome::Ignored;
      run_.skip_reason = std::move(skipped);
      return;
    }
    const bool expected_to_fail = descriptor.expected_failure.mode != ExpectedFailure::Mode::No;
    const std::optional<std::string> note = unmet_expectation(descriptor.expected_failure, stop);
    if (note) write_to_case_stderr(*note, notice_fd_);
    const bool passed = expected_to_fail ? !note : !stop;
    run_.outcome = passed ? CaseOutcome::Passed : CaseOutcome::Failed;
    if (!passed) run_.failure = failure_detail(descriptor, stop, note, std::move(notice));
  }

  const CaseDescriptor& descriptor_;
  CaseContext& context_;
  CapturedOutput* output_;
  int notice_fd_;
  CaseVerdict& run_;
  std::chrono::steady_clock::time_point started_;
  bool body_returned_ = false;
};

}  // namespace

void judge_case(const CaseDescriptor& descriptor, CapturedOutput* output, int notice_fd,
                CaseVerdict& run) {
  name_current_thread(descriptor.name);
  capture_into(output);
  CaseContext context;
  context.descriptor = &descriptor;
  context.capture = output != nullptr;
  context.notice_fd = notice_fd;
  if (output != nullptr) context.spill = &output->settings();

  // Held until the result is made: building it allocates, and a process out of memory
  // ends in std::terminate here, whose report must still name the case.
  const CaseThreadMark running(descriptor, output);
  CaseEnd end(descriptor, context, output, notice_fd, run);
  std::optional<Stop> stop;
  std::optional<std::string> skipped;
  {
    const CaseContextScope scope(&context);
    stop = run_sections(descriptor, context, notice_fd, skipped);
  }
  end.body_returned(stop, skipped);
}

namespace {

// The case's result, made from its run and its output on the way out of
// run_case_on_this_thread, however that is left.
class CaseFinishing {
 public:
  CaseFinishing(const CaseDescriptor& descriptor, const OutputHandling& handling,
                std::optional<CapturedOutput>& output, CaseFinished& result)
      : descriptor_(descriptor), handling_(handling), output_(output), result_(result) {}
  ~CaseFinishing() {
    result_.descriptor = &descriptor_;
    result_.outcome = run.outcome;
    result_.elapsed = run.elapsed;
    result_.failure = std::move(run.failure);
    result_.skip_reason = std::move(run.skip_reason);
    if (output_ && (result_.outcome == CaseOutcome::Failed || handling_.keep_passed_output))
      result_.output = CapturedOutput::kept(std::move(*output_));
  }
  CaseFinishing(const CaseFinishing&) = delete;
  CaseFinishing& operator=(const CaseFinishing&) = delete;

  CaseVerdict run;

 private:
  const CaseDescriptor& descriptor_;
  const OutputHandling& handling_;
  std::optional<CapturedOutput>& output_;
  CaseFinished& result_;
};

}  // namespace

void run_case_on_this_thread(const CaseDescriptor& descriptor, const OutputHandling& handling,
                             CaseFinished& result) {
  // On this thread's stack: a case that writes nothing allocates nothing on its thread,
  // whose first allocation would set up a malloc cache it then has to give back.
  std::optional<CapturedOutput> output;
  if (handling.capture) output.emplace(handling.spill);
  CaseFinishing finishing(descriptor, handling, output, result);
  judge_case(descriptor, output ? &*output : nullptr, handling.notice_fd, finishing.run);
}

}  // namespace corvane::testrun
