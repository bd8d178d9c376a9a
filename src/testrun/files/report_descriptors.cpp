#include "testrun/files/report_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace corvane::testrun {
namespace {

// Above the standard three, so that a case closing one of those and opening a file
// can never be handed a copy's number; close-on-exec, so that programs the cases
// run never hold the report open.
int copy_of(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

}  // namespace

ReportDescriptors::ReportDescriptors() : out_(copy_of(1)), err_(copy_of(2)) {}

ReportDescriptors::~ReportDescriptors() {
  restore_standard_output();
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void ReportDescriptors::divert_standard_output() {
  if (diverted_ || err_ < 0) return;
  std::fflush(stdout);
  diverted_ = ::dup2(err_, 1) == 1;
}

void ReportDescriptors::restore_standard_output() {
  if (!diverted_) return;
  // What cases left in the C stream belongs where their writes went meanwhile.
  std::fflush(stdout);
  if (out_ >= 0) {
    ::dup2(out_, 1);
  } else {
    ::close(1);
  }
  diverted_ = false;
}

}  // namespace corvane::testrun
