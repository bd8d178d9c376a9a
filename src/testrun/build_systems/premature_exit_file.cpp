/*
 * Makes a marker file when constructed, keeping a failure as an error number, and unlinks it on
 * request.
 */
#include "testrun/build_systems/premature_exit_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "testrun/host/start_paths.hpp"

namespace corvane::testrun {

// remove() reuses this anchored path, so a later change of working folder does not misdirect it.
PrematureExitFile::PrematureExitFile(std::string path) : path_(anchored_path(std::move(path))) {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  ::close(fd);
}

int PrematureExitFile::remove() const {
  if (::unlink(path_.c_str()) == 0 || errno == ENOENT) return 0;
  return errno;
}

}  // namespace corvane::testrun
