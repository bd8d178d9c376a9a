#include "testrun/build_systems/junit_file.hpp"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "testrun/host/start_paths.hpp"
#include "testrun/text_helpers/error_text.hpp"

namespace corvane::testrun {
namespace {

// What would make the last step, the rename, fail after every case ran; the other
// failures show when the file beside it is opened.
int unusable_path(const std::string& path) {
  if (path.empty()) return ENOENT;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return EISDIR;
  return 0;
}

}  // namespace

JunitFile::JunitFile(std::string path, const ReportSettings& settings)
    : path_(followed_links(anchored_path(path))),
      path_error_(unusable_path(path_)),
      partial_path_(path_ + ".incomplete"),
      file_(path_error_ == 0 ? partial_path_ : std::string()),
      writer_(file_.fd()),
      report_(writer_, settings) {
  // A document from an earlier run would stand for this one if it never finished.
  if (path_error_ == 0 && file_.error() == 0) ::unlink(path_.c_str());
}

bool JunitFile::failed() const {
  return path_error_ != 0 || file_.error() != 0 || writer_.failed() || rename_error_ != 0;
}

std::string JunitFile::error_description() const {
  if (path_error_ != 0) return error_text(path_error_);
  if (file_.error() != 0) return error_text(file_.error());
  if (writer_.failed()) return writer_.error_description();
  return error_text(rename_error_);
}

void JunitFile::suite_started(const SuiteStarted& event) {
  report_.suite_started(event);
  started_.store(true);
}

void JunitFile::case_started(const CaseDescriptor& descriptor) { report_.case_started(descriptor); }

void JunitFile::case_finished(const CaseFinished& event) { report_.case_finished(event); }

// A document that could not be written whole is not put in place, and what there is
// of it goes: the build system's own stands in for it.
void JunitFile::suite_finished(const SuiteFinished& event) {
  finished_.store(true);
  report_.suite_finished(event);
  if (!writer_.failed() && ::rename(partial_path_.c_str(), path_.c_str()) != 0)
    rename_error_ = errno;
  if (failed() && path_error_ == 0) ::unlink(partial_path_.c_str());
}

// Runs in a signal handler: rename(2) is async-signal-safe, and both paths were made
// before the first case.
void JunitFile::process_ending(std::string_view ending) const noexcept {
  if (!started_.load() || finished_.load()) return;
  report_.process_ending(ending);
  ::rename(partial_path_.c_str(), path_.c_str());
}

}  // namespace corvane::testrun
