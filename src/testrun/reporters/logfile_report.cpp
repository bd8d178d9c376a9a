#include "testrun/reporters/logfile_report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testrun/files/report_descriptors.hpp"

namespace corvane::testrun {

// Kept off descriptors 0 to 2 (with standard output closed, an ordinary open would
// hand out descriptor 1 and the console would go into the log), and off the numbers a
// case uses for files of its own.
LogFile::LogFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  fd_ = moved_out_of_the_way(fd);
  if (fd_ <= 2) {
    error_ = EMFILE;
    ::close(fd_);
    fd_ = -1;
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
