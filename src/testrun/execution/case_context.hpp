#pragma once
// What a thread knows about the case it works for: the case's own thread and the
// helper threads it starts share one context.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/case.hpp"
#include "testrun/execution/captured_output.hpp"

namespace testrun {

/// A failure that happened on a helper thread; its notice is already in the output.
struct HelperFailure {
  std::string message;
  SourcePosition where;
  std::string notice;
};

/// A failure recorded by `record_failure`; its notice is already in the output.
struct RecordedFailure {
  std::string message;
  SourcePosition where;
  std::string notice;
};

/// One running case, as its threads see it.
struct CaseContext {
  const CaseDescriptor* descriptor = nullptr;
  bool capture = false;
  SpillSettings spill;                          ///< for the output of helper threads, when captured
  int notice_fd = 2;                            ///< where notices go without capture
  std::mutex mutex;                             ///< guards `helper_failure` and `recorded`
  std::optional<HelperFailure> helper_failure;  ///< the first one only
  std::vector<RecordedFailure> recorded;        ///< in the order they were recorded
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

}  // namespace testrun
