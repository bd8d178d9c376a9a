/*
 * Passes each call on to the listeners one after another, on the calling thread. A listener that
 * reports itself broken is not skipped and still gets later events. If a listener throws from an
 * event, those after it miss that event.
 */
#include "testrun/reporters/listener_group.hpp"

#include <algorithm>

namespace corvane::testrun {

void ListenerGroup::cases_listed(const CasesListed& event) {
  for (RunListener* listener : listeners_) listener->cases_listed(event);
}

void ListenerGroup::suite_started(const SuiteStarted& event) {
  for (RunListener* listener : listeners_) listener->suite_started(event);
}

void ListenerGroup::case_started(const CaseDescriptor& descriptor) {
  for (RunListener* listener : listeners_) listener->case_started(descriptor);
}

void ListenerGroup::case_still_running(const CaseDescriptor& descriptor,
                                       std::chrono::seconds running) {
  for (RunListener* listener : listeners_) listener->case_still_running(descriptor, running);
}

void ListenerGroup::case_finished(const CaseFinished& event) {
  for (RunListener* listener : listeners_) listener->case_finished(event);
}

void ListenerGroup::suite_finished(const SuiteFinished& event) {
  for (RunListener* listener : listeners_) listener->suite_finished(event);
}

// May run in a signal handler, as the JUnit report's does, so it only walks the list and allocates
// nothing; the list must not be changing meanwhile.
void ListenerGroup::process_ending(std::string_view ending) const noexcept {
  for (const RunListener* listener : listeners_) listener->process_ending(ending);
}

// False for an empty group.
bool ListenerGroup::broken() const {
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [](const RunListener* listener) { return listener->broken(); });
}

}  // namespace corvane::testrun
