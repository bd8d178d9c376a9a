/*
 * Builds paths as strings from what getcwd, lstat and readlink report, leaving any "." or ".." in
 * place.
 */
#include "testrun/host/start_paths.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace corvane::testrun {

std::string anchored_path(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::vector<char> folder(PATH_MAX);
  if (::getcwd(folder.data(), folder.size()) == nullptr) return path;
  std::string anchored(folder.data());
  // The root folder already ends in a slash: "/" and "a" give "/a".
  if (!anchored.ends_with('/')) anchored += '/';
  return anchored + path;
}

std::string followed_links(const std::string& path) {
  // As many links as the system follows in one lookup.
  constexpr int most_links = 40;
  std::string at = path;
  std::vector<char> target(PATH_MAX);
  for (int followed = 0; followed < most_links; ++followed) {
    struct stat status {};
    // A name that does not exist ends the walk too, so a dangling link gives its missing target.
    if (::lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
    const ssize_t size = ::readlink(at.c_str(), target.data(), target.size());
    // readlink cuts a long target without an error, so a full buffer counts as cut.
    if (size <= 0 || static_cast<std::size_t>(size) >= target.size()) return path;
    const std::string link(target.data(), static_cast<std::size_t>(size));
    const std::size_t slash = at.rfind('/');
    // At "/a/log", the target "b/x" gives "/a/b/x"; at a bare "log" it stays "b/x".
    at = link.front() == '/' || slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
  }
  return path;
}

}  // namespace corvane::testrun
