#include "testrun/files/make_directories.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::testrun {

int make_directories(const std::string& path) {
  // Each folder from the top down; one that is there already is no error, and one that
  // is not a folder shows when the next level below it cannot be made.
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string prefix = path.substr(0, at);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    if (at == std::string::npos) break;
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  return ::access(path.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace corvane::testrun
