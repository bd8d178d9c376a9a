#pragma once
// What a thread knows about the case it works for: the case's own thread and the
// helper threads it starts share one context.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/capture/captured_output.hpp"
#include "testrun/case.hpp"

namespace corvane::testrun {

/// A failure recorded on a case's behalf, by `record_failure` or on one of its helper
/// threads; its notice is already in the output.
struct RecordedFailure {
  std::string message;
  SourcePosition where;
  std::string notice;
};

struct HelperRecord;

/// How many recorded failures a case's result keeps whole. Each one's notice is in the
/// case's output already; past these, the result only counts them, so that a case
/// recording a million failures holds their text once, in its output.
inline constexpr std::size_t recorded_failures_kept = 100;

/// One running case, as its threads see it.
struct CaseContext {
  const CaseDescriptor* descriptor = nullptr;
  bool capture = false;
  /// The case's own output's, for the output of helper threads; set when captured.
  const SpillSettings* spill = nullptr;
  int notice_fd = 2;                              ///< where notices go without capture
  std::mutex mutex;                               ///< guards `helper_failure` and `recorded`
  std::optional<RecordedFailure> helper_failure;  ///< the first one only
  std::vector<RecordedFailure> recorded;          ///< in the order they were recorded
  std::size_t recorded_past_the_kept = 0;         ///< recorded after `recorded` was full
  std::vector<HelperRecord*> helpers;             ///< not joined yet; see helper_tracking
  /// Set once a helper was started: only the case's own thread starts the first one, so
  /// while it reads false there is nothing to wait for, and no lock to take.
  std::atomic<bool> had_helpers{false};
};

/// True once `record_failure` was called in this process made by fork() inside a case.
bool forked_copy_recorded_failure();

/// The context of the case the calling thread works for; null on other threads.
CaseContext* current_case_context();

/// Makes `context` the calling thread's context while alive.
class CaseContextScope {
 public:
  explicit CaseContextScope(CaseContext* context);
  ~CaseContextScope();
  CaseContextScope(const CaseContextScope&) = delete;
  CaseContextScope& operator=(const CaseContextScope&) = delete;

 private:
  CaseContext* previous_;
};

}  // namespace corvane::testrun
