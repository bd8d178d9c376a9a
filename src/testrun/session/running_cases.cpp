#include "testrun/session/running_cases.hpp"

#include "testrun/session/run_session.hpp"

namespace corvane::testrun {

void RunningCaseTable::prepare(std::size_t capacity) {
  capacity_ = capacity;
  count_ = capacity + helper_places;
  places_ = std::make_unique<Place[]>(count_);
}

std::size_t RunningCaseTable::take(const CaseDescriptor& descriptor, const CapturedOutput* output,
                                   Role role) noexcept {
  const std::size_t first = role == Role::Case ? 0 : capacity_;
  const std::size_t end = role == Role::Case ? capacity_ : count_;
  for (std::size_t i = first; i < end; ++i) {
    const CaseDescriptor* expected = nullptr;
    if (places_[i].descriptor.compare_exchange_strong(expected, &descriptor)) {
      places_[i].output.store(output);
      return i;
    }
  }
  return count_;
}

void RunningCaseTable::free(std::size_t i) noexcept {
  places_[i].output.store(nullptr);
  places_[i].descriptor.store(nullptr);
}

CaseThreadMark::CaseThreadMark(const CaseDescriptor& descriptor, const CapturedOutput* output,
                               Role role) {
  RunSession* session = RunSession::active();
  if (session == nullptr) return;
  place_ = session->cases.take(descriptor, output, role);
  if (place_ < session->cases.all_places()) session_ = session;
}

// Once a report is claimed, the process ends when it is written, and a case that is
// leaving now would only take its name and output out from under it: its thread waits
// for the end instead. Checked before the place is freed, so the report names the
// case; and after, since the report may have read the place just before it was freed
// and be reading the output this thread would otherwise go on to free.
// A thread kept past its run (a helper in a static) finds the session gone, and with
// it the place.
CaseThreadMark::~CaseThreadMark() {
  if (session_ == nullptr || RunSession::active() != session_) return;
  session_->yield_to_a_report();
  session_->cases.free(place_);
  session_->yield_to_a_report();
}

}  // namespace corvane::testrun
