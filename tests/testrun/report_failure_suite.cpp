// A suite whose report runs out of memory while a case is still running: on the
// runner's main thread, the one that runs the report, every allocation of 32 KiB or
// more fails, and one case fails with an output of 48 KiB, small enough for the run to
// keep it in memory, which the console report copies for its failures section.

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "replaced_new.hpp"
#include "testrun/testrun.hpp"

namespace {

constexpr std::size_t refused_size = std::size_t{32} << 10;

}  // namespace

#ifdef REPLACES_NEW
void before_allocation(std::size_t size) {
  if (size >= refused_size && ::gettid() == ::getpid()) throw std::bad_alloc();
}
#endif

// Still running when the report fails: it lingers for REPORT_FAILURE_LINGER_MS, then
// creates the file REPORT_FAILURE_MARK, so the test sees whether the runner let it
// end or ended its process.
TESTRUN_CASE(a_case_still_running) {
  const char* linger = std::getenv("REPORT_FAILURE_LINGER_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(linger ? std::atoi(linger) : 0));
  if (const char* mark = std::getenv("REPORT_FAILURE_MARK")) {
    if (std::FILE* file = std::fopen(mark, "w")) std::fclose(file);
  }
}

TESTRUN_CASE(b_case_failing_with_a_large_output) {
  const std::string line(1023, 'x');
  for (std::size_t written = 0; written < refused_size / 2 * 3; written += line.size() + 1)
    std::printf("%s\n", line.c_str());
  testrun::check(false);
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }
