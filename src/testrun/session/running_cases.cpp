#include "testrun/session/running_cases.hpp"

#include "testrun/session/run_session.hpp"

namespace corvane::testrun {

// A table is kept as long as its owner (the session's, for the whole process): a
// handler, or a thread kept past its run, may still read an earlier run's. A larger run
// gets a larger one. A place a thread kept past its run still holds is cleared: that
// thread finds its run gone and leaves the place alone.
void RunningCaseTable::prepare(std::size_t capacity) {
  if (capacity + helper_places > allocated_) {
    allocated_ = capacity + helper_places;
    tables_.push_back(std::make_unique<Place[]>(allocated_));
    places_ = tables_.back().get();
  } else {
    for (std::size_t i = 0; i < allocated_; ++i) free(i);
  }
  capacity_ = capacity;
  count_ = capacity + helper_places;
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

namespace {

// The calling thread's own, read by a handler that runs on it: the case a fault there
// belongs to. In the static block of thread-local variables (initial-exec), so reading
// it takes no call and no lock.
[[gnu::tls_model("initial-exec")]] thread_local const CaseDescriptor* marked_case = nullptr;

}  // namespace

CaseThreadMark::CaseThreadMark(const CaseDescriptor& descriptor, const CapturedOutput* output,
                               Role role)
    : previous_(marked_case) {
  marked_case = &descriptor;
  RunSession* session = RunSession::active();
  if (session == nullptr) return;
  place_ = session->cases.take(descriptor, output, role);
  if (place_ < session->cases.all_places()) {
    session_ = session;
    run_ = session->run_number();
  }
}

// Once a report is claimed, the process ends when it is written, and a case that is
// leaving now would only take its name and output out from under it: its thread waits
// for the end instead. Checked before the place is freed, so the report names the
// case; and after, since the report may have read the place just before it was freed
// and be reading the output this thread would otherwise go on to free.
// A thread kept past its run (a helper in a static) finds the session closed, or held
// by a later run, and its place no longer its own.
CaseThreadMark::~CaseThreadMark() {
  if (session_ != nullptr && RunSession::active() == session_ && session_->run_number() == run_) {
    session_->yield_to_a_report();
    session_->cases.free(place_);
    session_->yield_to_a_report();
  }
  marked_case = previous_;
}

const CaseDescriptor* CaseThreadMark::case_of_this_thread() noexcept { return marked_case; }

}  // namespace corvane::testrun
