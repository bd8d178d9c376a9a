#pragma once
// The runner's own copies of standard output and standard error. A case may point
// descriptors 1 and 2 elsewhere, close them, or run programs that write to them; the
// report goes through these copies, taken before the first case starts, so nothing a
// case does to those descriptors moves, cuts or interleaves with it. The copies stand
// far above the numbers programs use, and a case that closes or replaces one anyway
// (a daemon's close_range) has it put back from the standard descriptor it copied,
// while that is still what it was, before the report's next write.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace corvane::testrun {

/// A close-on-exec copy of `fd` far above the numbers programs use (three quarters of
/// the way to the descriptor limit, or of the way to 1,024 under a higher one), else
/// the lowest number above 2; -1 with errno set when there is none.
int copy_out_of_the_way(int fd);

/// `fd` moved to where copy_out_of_the_way puts a copy, the original closed: for the
/// files the runner holds while cases run (the JUnit file, the log, spilled output), so
/// that a case's own descriptors 3, 4, 5 and on cannot land on them. `fd` itself when
/// no number is free there.
int moved_out_of_the_way(int fd);

/// A file in `directory` with no name, moved out of the way, so that nothing is left
/// behind however the process ends; -1 with errno set on failure. Systems or file
/// systems without O_TMPFILE get a file named `stem`-XXXXXX that is unlinked at once.
int open_unnamed_file(const std::string& directory, std::string_view stem);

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

/// When `fd` is a copy a live ReportDescriptors holds and a case closed or replaced
/// it, puts the copy back from the descriptor it was taken from, if that is still the
/// same file; else leaves it, and writes to it fail. Async-signal-safe.
void restore_report_descriptor(int fd) noexcept;

}  // namespace corvane::testrun
