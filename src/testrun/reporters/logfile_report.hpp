#pragma once
// The `--logfile` format: one line per case, its outcome and its name.

#include <string>

#include "testrun/files/output_writer.hpp"
#include "testrun/reporters/run_events.hpp"

namespace corvane::testrun {

/// The file named by `--logfile`, opened for writing and truncated.
class LogFile {
 public:
  explicit LogFile(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  /// The open descriptor (never 0, 1 or 2), or -1.
  int fd() const { return fd_; }
  /// 0, or the errno of the failed open.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

/// Writes "ok NAME", "failed NAME" or "ignored NAME" per finished case.
class LogfileReport final : public RunListener {
 public:
  explicit LogfileReport(OutputWriter& log) : log_(log) {}
  void case_finished(const CaseFinished& event) override;
  bool broken() const override { return log_.failed(); }

 private:
  OutputWriter& log_;
};

/// `--logfile`: the file, the writer to it and the format that fills it.
struct LogfileOutput {
  explicit LogfileOutput(const std::string& path) : file(path), writer(file.fd()), report(writer) {}
  LogFile file;
  OutputWriter writer;
  LogfileReport report;
};

}  // namespace corvane::testrun
