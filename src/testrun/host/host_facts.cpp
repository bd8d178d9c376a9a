// The system calls behind host_facts.hpp, kept in this one file: they are the only
// part of the reports that depends on the platform rather than on the run.
#include "testrun/host/host_facts.hpp"

#include <time.h>
#include <unistd.h>

#include <climits>

namespace corvane::testrun {

std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::string utc_timestamp() {
  const time_t now = ::time(nullptr);
  struct tm parts {};
  char text[32] = {};
  if (::gmtime_r(&now, &parts) == nullptr ||
      ::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts) == 0) {
    return "1970-01-01T00:00:00";
  }
  return text;
}

std::uint64_t fresh_seed() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL +
                           static_cast<std::uint64_t>(now.tv_nsec);
  return nanoseconds ^ (static_cast<std::uint64_t>(::getpid()) << 40);
}

}  // namespace corvane::testrun
