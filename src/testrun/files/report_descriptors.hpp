#pragma once
// The runner's own copies of standard output and standard error. A case may point
// descriptors 1 and 2 elsewhere, close them, or run programs that write to them; the
// report goes through these copies, taken before the first case starts, so nothing a
// case does to those descriptors moves, cuts or interleaves with it.

namespace corvane::testrun {

/// Holds close-on-exec copies of descriptors 1 and 2 while alive. Every writer of the
/// report (the format, the runner's notices, the crash report) is handed these.
class ReportDescriptors {
 public:
  /// Copies descriptors 1 and 2. A descriptor that is not open has no copy, and
  /// writes to it fail as writes to the closed descriptor would.
  ReportDescriptors();
  /// Puts descriptor 1 back first when it was diverted, then closes the copies.
  ~ReportDescriptors();
  ReportDescriptors(const ReportDescriptors&) = delete;
  ReportDescriptors& operator=(const ReportDescriptors&) = delete;

  /// Where the report goes: the standard output the runner was started with.
  int out() const { return out_; }
  /// Where the runner's notices, refusals and crash reports go.
  int err() const { return err_; }

  /// Points descriptor 1 at the runner's standard error, so that what cases and the
  /// programs they run write there stays out of a document that standard output
  /// holds alone. Until this object ends or `restore_standard_output` is called.
  void divert_standard_output();
  /// Points descriptor 1 back at the runner's standard output, after a diversion.
  void restore_standard_output();

 private:
  int out_ = -1;
  int err_ = -1;
  bool diverted_ = false;
};

}  // namespace corvane::testrun
