#include "testrun/running/helper_tracking.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

#include "testrun/running/stream_routing.hpp"
#include "testrun/session/run_session.hpp"

namespace corvane::testrun {
namespace {

std::mutex& helpers_mutex() { return RunSession::process().helpers_mutex; }

std::condition_variable& helper_finished() { return RunSession::process().helper_finished; }

void forget(std::vector<HelperRecord*>& helpers, HelperRecord* record) {
  helpers.erase(std::remove(helpers.begin(), helpers.end(), record), helpers.end());
}

}  // namespace

void enlist_helper(HelperRecord& record) {
  record.context->had_helpers.store(true, std::memory_order_relaxed);
  const std::lock_guard lock(helpers_mutex());
  record.context->helpers.push_back(&record);
}

void helper_work_done(HelperRecord& record) {
  const std::lock_guard lock(helpers_mutex());
  record.work_done = true;
  // Under the lock: the case's thread may leave and free its context as soon as it can
  // take the lock again.
  helper_finished().notify_all();
}

bool release_helper(HelperRecord& record) {
  const std::lock_guard lock(helpers_mutex());
  if (record.context != nullptr) forget(record.context->helpers, &record);
  record.context = nullptr;
  return !record.output_taken;
}

std::size_t settle_helpers(CaseContext& context) {
  if (!context.had_helpers.load(std::memory_order_relaxed)) return 0;
  std::unique_lock lock(helpers_mutex());
  helper_finished().wait(lock, [&] {
    return std::all_of(context.helpers.begin(), context.helpers.end(),
                       [](const HelperRecord* record) { return record->work_done; });
  });
  // Shown under the lock: once let go, a record's owner may join and free it at once.
  // Nothing writes these outputs any more, as the helpers' work is over.
  for (HelperRecord* record : context.helpers) {
    show_helper_output(record->output);
    record->context = nullptr;
    record->output_taken = true;
  }
  const std::size_t settled = context.helpers.size();
  context.helpers.clear();
  return settled;
}

void show_helper_output(const CapturedOutput* output) {
  if (output == nullptr || output->empty()) return;
  output->for_each_piece([](std::string_view piece) { write_to_case_stderr(piece); });
}

}  // namespace corvane::testrun
