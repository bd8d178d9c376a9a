#pragma once
// Several listeners of one run.

#include <vector>

#include "testrun/reporters/run_events.hpp"

namespace corvane::testrun {

/// Hands every event to each listener in the order they were added.
class ListenerGroup final : public RunListener {
 public:
  void add(RunListener& listener) { listeners_.push_back(&listener); }
  void cases_listed(const CasesListed& event) override;
  void suite_started(const SuiteStarted& event) override;
  void case_started(const CaseDescriptor& descriptor) override;
  void case_still_running(const CaseDescriptor& descriptor, std::chrono::seconds running) override;
  void case_finished(const CaseFinished& event) override;
  void suite_finished(const SuiteFinished& event) override;
  void process_ending(std::string_view ending) const noexcept override;
  /// True when any listener is broken.
  bool broken() const override;

 private:
  std::vector<RunListener*> listeners_;
};

}  // namespace corvane::testrun
