#pragma once
// `--format junit`: one JUnit XML document, written when the run ends, or, when the
// process ends first, from the text prepared as cases started and finished.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testrun/files/output_writer.hpp"
#include "testrun/reporters/report_settings.hpp"
#include "testrun/reporters/run_events.hpp"

namespace corvane::testrun {

/// A finished case's element: `before`, then (when `after` is not empty) the output
/// escaped and `after`. The output is escaped only as it is written, a slice at a time,
/// as it may be larger than memory.
struct JunitElement {
  std::string before;
  CaseOutput output;
  std::string after;
};

class JunitReport final : public RunListener {
 public:
  JunitReport(OutputWriter& out, const ReportSettings& settings)
      : out_(out), suite_name_(settings.suite_name) {}
  /// A list is no report: the names alone, one "NAME: test" line each.
  void cases_listed(const CasesListed& event) override;
  void suite_started(const SuiteStarted& event) override;
  void case_started(const CaseDescriptor& descriptor) override;
  void case_finished(const CaseFinished& event) override;
  void suite_finished(const SuiteFinished& event) override;
  /// The document as it stands: the cases that finished, as they finished, and each
  /// case still running as an `error` that names `ending`.
  void process_ending(std::string_view ending) const noexcept override;
  bool broken() const override { return out_.failed(); }

 private:
  /// A finished case's element, and the run's counts and time as it finished.
  struct FinishedCase {
    JunitElement element;
    std::size_t failures = 0;
    std::size_t skipped = 0;
    std::string suite_time;
  };
  /// A started case: the start of the element it gets if the process ends before it
  /// finishes, and where it stands among the finished ones once it has.
  struct StartedCase {
    const CaseDescriptor* descriptor = nullptr;
    std::string error_opening;
    std::size_t opening_size = 0;  ///< of `error_opening`, its `<testcase ...` alone
    std::atomic<std::size_t> finished_at{static_cast<std::size_t>(-1)};
  };

  OutputWriter& out_;
  std::string suite_name_;
  std::string name_attribute_;       ///< ` name="..."`, for both suite elements
  std::string classname_attribute_;  ///< ` classname="..."`, for every testcase
  std::string place_attributes_;     ///< ` timestamp="..." hostname="..."`
  std::optional<std::uint64_t> shuffle_seed_;
  std::chrono::steady_clock::time_point began_;

  // Written only by the thread that hands out events; read by `process_ending` on any
  // thread, up to the counts published last (release, acquire), and never moved.
  std::size_t announced_ = 0;  ///< room in both arrays: the cases the run announced
  std::unique_ptr<FinishedCase[]> finished_;
  std::unique_ptr<StartedCase[]> started_;
  std::atomic<std::size_t> finished_count_{0};
  std::atomic<std::size_t> started_count_{0};
  std::atomic<bool> prepared_{false};          ///< the arrays are there
  std::atomic<bool> document_written_{false};  ///< by `suite_finished`; nothing more to add
  static_assert(std::atomic<std::size_t>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);

  // The reporting thread's own bookkeeping.
  std::vector<std::size_t> running_;       ///< indices into `started_`
  std::vector<JunitElement> unannounced_;  ///< elements past the announced count
  /// Where an output's slices are escaped; its room is made before the first case, so
  /// that `process_ending` allocates nothing.
  mutable std::string scratch_;
  std::size_t failures_ = 0;
  std::size_t skipped_ = 0;
};

}  // namespace corvane::testrun
