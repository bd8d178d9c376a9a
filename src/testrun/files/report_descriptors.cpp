#include "testrun/files/report_descriptors.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace corvane::testrun {
namespace {

// What a copy was taken from, so that it can be put back. A fixed table of lock-free
// words, so that a crash report's handler may read it: one run holds two copies, and
// a refusal before the run's a short-lived pair more.
struct KeptCopy {
  std::atomic<int> fd{-1};
  std::atomic<int> source{-1};
  std::atomic<std::uint64_t> device{0};
  std::atomic<std::uint64_t> inode{0};
};

std::array<KeptCopy, 8> kept_copies;

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Asked before every write of the report: the status is left for fstat to fill, as
// only what it filled is read.
std::optional<FileIdentity> identity_of(int fd) noexcept {
  struct stat status;  // NOLINT(cppcoreguidelines-pro-type-member-init): fstat fills it
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

bool same(const std::optional<FileIdentity>& found, const KeptCopy& copy) noexcept {
  return found && found->device == copy.device.load(std::memory_order_relaxed) &&
         found->inode == copy.inode.load(std::memory_order_relaxed);
}

void keep(int fd, int source) {
  if (fd < 0) return;
  const std::optional<FileIdentity> identity = identity_of(fd);
  if (!identity) return;
  for (KeptCopy& copy : kept_copies) {
    int free = -1;
    if (!copy.fd.compare_exchange_strong(free, -2)) continue;
    copy.source.store(source);
    copy.device.store(identity->device);
    copy.inode.store(identity->inode);
    copy.fd.store(fd);
    return;
  }
}

void forget(int fd) {
  if (fd < 0) return;
  for (KeptCopy& copy : kept_copies) {
    int expected = fd;
    copy.fd.compare_exchange_strong(expected, -1);
  }
}

}  // namespace

// Three quarters of the way up: far from what programs open, and room left above for
// a case's own high numbers.
int copy_out_of_the_way(int fd) {
  rlimit limit{};
  rlim_t ceiling = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < ceiling) ceiling = limit.rlim_cur;
  const int floor = static_cast<int>(ceiling / 4 * 3);
  if (floor > 3) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, floor);
    if (high >= 0) return high;
  }
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

int moved_out_of_the_way(int fd) {
  if (fd < 0) return fd;
  const int moved = copy_out_of_the_way(fd);
  if (moved < 0) return fd;
  ::close(fd);
  return moved;
}

int open_unnamed_file(const std::string& directory, std::string_view stem) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return moved_out_of_the_way(fd);
  std::string path = directory;
  path += '/';
  path += stem;
  path += "-XXXXXX";
  const int named = ::mkostemp(path.data(), O_CLOEXEC);
  if (named < 0) return named;
  ::unlink(path.c_str());
  return moved_out_of_the_way(named);
}

void restore_report_descriptor(int fd) noexcept {
  if (fd < 0) return;
  for (const KeptCopy& copy : kept_copies) {
    if (copy.fd.load(std::memory_order_acquire) != fd) continue;
    if (same(identity_of(fd), copy)) return;
    const int source = copy.source.load();
    if (same(identity_of(source), copy)) ::dup3(source, fd, O_CLOEXEC);
    return;
  }
}

ReportDescriptors::ReportDescriptors()
    : out_(copy_out_of_the_way(1)), err_(copy_out_of_the_way(2)) {
  keep(out_, 1);
  keep(err_, 2);
}

ReportDescriptors::~ReportDescriptors() {
  restore_standard_output();
  forget(out_);
  forget(err_);
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void ReportDescriptors::divert_standard_output() {
  if (diverted_ || err_ < 0) return;
  restore_report_descriptor(err_);
  std::fflush(stdout);
  diverted_ = ::dup2(err_, 1) == 1;
}

void ReportDescriptors::restore_standard_output() {
  if (!diverted_) return;
  // What cases left in the C stream belongs where their writes went meanwhile.
  std::fflush(stdout);
  restore_report_descriptor(out_);
  if (out_ >= 0) {
    ::dup2(out_, 1);
  } else {
    ::close(1);
  }
  diverted_ = false;
}

}  // namespace corvane::testrun
