#pragma once
// The file by which a build system tells a runner that ended on its own terms from a
// process that ended behind the runner's back.

#include <string>

namespace corvane::testrun {

/// Creates the file at `path` (an existing one is left as it is). It is removed only by
/// `remove()`, which the runner calls when it ends normally, passed or failed: a case
/// that ends the process (`_exit`, a crash, `exit()`) or a kill leaves it behind.
class PrematureExitFile {
 public:
  explicit PrematureExitFile(std::string path);
  PrematureExitFile(const PrematureExitFile&) = delete;
  PrematureExitFile& operator=(const PrematureExitFile&) = delete;

  /// 0, or the system's error number when the file could not be created.
  int error() const { return error_; }
  /// Removes the file; 0, or the system's error number. One that is gone already is
  /// no error: it no longer says anything was cut short.
  int remove() const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int error_ = 0;
};

}  // namespace corvane::testrun
