#include "testrun/section.hpp"

#include <exception>
#include <string>

#include "testrun/case.hpp"
#include "testrun/running/case_context.hpp"
#include "testrun/running/section_tracker.hpp"

namespace corvane::testrun::detail {

SectionScope::SectionScope(std::string_view name) : exceptions_(std::uncaught_exceptions()) {
  SectionTracker* const tracker = current_section_tracker();
  if (tracker == nullptr) {
    // A helper thread cannot take part in choosing the runs of its case, which its
    // case's thread makes while it may still be at work.
    if (current_case_context() != nullptr) {
      fail("TESTRUN_SECTION(\"" + std::string(name) +
           "\") was reached on a helper thread; sections belong on the case's own thread");
    }
    // Outside any case there is one run, and the block is part of it.
    entered_ = true;
    return;
  }
  entered_ = tracker->enter(name);
  tracked_ = entered_;
}

SectionScope::~SectionScope() {
  if (!tracked_) return;
  if (SectionTracker* const tracker = current_section_tracker())
    tracker->leave(std::uncaught_exceptions() > exceptions_);
}

}  // namespace corvane::testrun::detail
