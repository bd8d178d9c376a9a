#include "testrun/reporters/logfile_report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace corvane::testrun {

// Kept off descriptors 0 to 2: with standard output closed, an ordinary open would
// hand out descriptor 1 and the console would go into the log.
LogFile::LogFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = errno;
  } else if (fd_ <= 2) {
    const int moved = ::fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) error_ = errno;
    ::close(fd_);
    fd_ = moved;
  }
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LogfileReport::case_finished(const CaseFinished& event) {
  std::string line;
  switch (event.outcome) {
    case CaseOutcome::Passed:
      line = "ok ";
      break;
    case CaseOutcome::Failed:
      line = "failed ";
      break;
    case CaseOutcome::Ignored:
      line = "ignored ";
      break;
  }
  line += event.descriptor->name;
  line += '\n';
  log_.write(line);
}

}  // namespace corvane::testrun
