#pragma once
// The helper threads of a running case, as its end sees them: a case is not over, and
// is not reported, while a helper of its still runs its work.

#include <cstddef>

#include "testrun/capture/captured_output.hpp"
#include "testrun/running/case_context.hpp"

namespace corvane::testrun {

/// Adds what a helper thread wrote (null: not captured) to the calling thread's output.
void show_helper_output(const CapturedOutput* output);

/// One helper thread of one case. Owned by whoever starts the helper; it must stay in
/// place from `enlist_helper` to `release_helper`.
struct HelperRecord {
  CaseContext* context = nullptr;          ///< null once the helper was joined or its case ended
  const CapturedOutput* output = nullptr;  ///< what the helper wrote; null without capture
  bool work_done = false;
  bool output_taken = false;  ///< its case's end has shown the output
};

/// Counts the helper as running for `record.context`'s case until `helper_work_done`.
void enlist_helper(HelperRecord& record);

/// Called by the helper's thread as the last thing it does with its case: after it,
/// the case may end and its context go.
void helper_work_done(HelperRecord& record);

/// Called once the helper's thread has been joined: the helper no longer belongs to
/// its case. True when its output is still to be shown (the case's end did not take it).
bool release_helper(HelperRecord& record);

/// Waits for every helper of `context`'s case that was not joined yet to finish its
/// work, adds what each of them wrote to the calling thread's standard error, and
/// lets them go (a join later shows nothing again). Returns how many there were.
std::size_t settle_helpers(CaseContext& context);

}  // namespace corvane::testrun
