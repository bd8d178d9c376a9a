// fork(), pipes, poll() and waitpid() for the checks that a piece of code ends its
// process; this file holds all of it. The child is a copy of a process whose other
// threads (other cases, the scheduler) did not come along, and whose locks they may
// have held at the fork: it touches none of the runner's machinery, only its own
// descriptors, the calling thread's routing pointer and the console's C streams (whose
// locks the C library resets in a child), and ends with _exit.

#include "testrun/running/child_check.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "testrun/host/sanitizer_build.hpp"
#include "testrun/processes/exit_status.hpp"
#include "testrun/running/child_marks.hpp"
#include "testrun/running/stream_routing.hpp"

namespace corvane::testrun {
namespace {

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_one(fds_[0]); }
  void close_write() { close_one(fds_[1]); }

 private:
  static void close_one(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2];
};

// A leak check when the child exits would count what the parent's other threads held as
// leaked, their stacks having stayed behind, and would change the child's status: the
// child's exit() ends it before the check, once its streams are flushed.
void end_without_leak_check(int status, void*) {
  flush_standard_streams_in_child();
  ::_exit(status);
}

[[noreturn]] void be_the_child(void (*call)(void*), void* callable, pid_t parent, Pipe& out,
                               Pipe& err, Pipe& report) {
  // A runner that is killed outright takes the child with it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(failure_exit_status);
  const int null_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_input >= 0) ::dup2(null_input, 0);
  ::dup2(out.write_end(), 1);
  ::dup2(err.write_end(), 2);
  child_report_fd = report.write_end();
  route_streams_to_descriptors_in_child();
  if (leaks_checked_at_exit) ::on_exit(end_without_leak_check, nullptr);
  call(callable);
  flush_standard_streams_in_child();
  write_to_the_parent(child_report_fd, &returned_mark, 1);
  ::_exit(0);
}

// Appends what `fd` has now; false at its end (or on an error, which ends it too).
bool read_available(int fd, std::string& kept, std::size_t& dropped) {
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      const auto size = static_cast<std::size_t>(got);
      const std::size_t room = kept.size() < kept_bytes ? kept_bytes - kept.size() : 0;
      const std::size_t taken = size < room ? size : room;
      kept.append(buffer, taken);
      dropped += size - taken;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
}

// The marks in the order they were written; a throw's text runs to the end. A failing
// check outweighs whatever the child did after it.
void read_report(std::string_view report, ChildEnding& ending) {
  bool check_failed = false;
  for (std::size_t at = 0; at < report.size(); ++at) {
    if (report[at] == check_failed_mark) check_failed = true;
    if (report[at] == returned_mark) ending.kind = ChildEnding::Kind::Returned;
    if (report[at] == threw_mark) {
      ending.kind = ChildEnding::Kind::Threw;
      ending.thrown = std::string(report.substr(at + 1));
      break;
    }
  }
  if (check_failed) ending.kind = ChildEnding::Kind::CheckFailed;
}

}  // namespace

ChildEnding run_in_child(void (*call)(void*), void* callable, std::chrono::milliseconds limit) {
  ChildEnding ending;
  Pipe out;
  Pipe err;
  Pipe report;
  if (!out.ok() || !err.ok() || !report.ok()) {
    ending.kind = ChildEnding::Kind::NotStarted;
    ending.number = errno;
    return ending;
  }
  // Whatever the case wrote so far goes before what the child writes.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ending.kind = ChildEnding::Kind::NotStarted;
    ending.number = errno;
    return ending;
  }
  if (child == 0) be_the_child(call, callable, parent, out, err, report);

  out.close_write();
  err.close_write();
  report.close_write();
  for (const int fd : {out.read_end(), err.read_end(), report.read_end()})
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  // The child is reaped as soon as it ends, whatever it left holding its pipes open
  // (a program it started in the background): those are read until they have
  // nothing more, never waited on.
  std::string marks;
  std::size_t marks_dropped = 0;
  struct Stream {
    int fd;
    std::string* kept;
    std::size_t* dropped;
    bool open = true;
  } streams[] = {{out.read_end(), &ending.out, &ending.out_dropped},
                 {err.read_end(), &ending.err, &ending.err_dropped},
                 {report.read_end(), &marks, &marks_dropped}};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  bool reaped = false;
  bool timed_out = false;
  while (!reaped) {
    pollfd polled[std::size(streams)];
    nfds_t count = 0;
    for (const Stream& stream : streams) {
      if (stream.open) polled[count++] = {stream.fd, POLLIN, 0};
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // While a pipe is open its end wakes the poll; after that, the child's own end is
    // looked for a few times a second.
    const int slice = static_cast<int>(
        std::max<long long>(0, std::min<long long>(left.count(), count == 0 ? 5 : 100)));
    ::poll(polled, count, slice);
    for (Stream& stream : streams) {
      if (stream.open) stream.open = read_available(stream.fd, *stream.kept, *stream.dropped);
    }
    const pid_t waited = ::waitpid(child, &status, WNOHANG);
    if (waited == child) {
      reaped = true;
    } else if (waited < 0 && errno != EINTR) {
      ending.kind = ChildEnding::Kind::Lost;
      return ending;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      reaped = true;
      timed_out = true;
    }
  }
  for (Stream& stream : streams) {
    if (stream.open) read_available(stream.fd, *stream.kept, *stream.dropped);
  }

  if (timed_out) {
    ending.kind = ChildEnding::Kind::TimedOut;
  } else if (WIFSIGNALED(status)) {
    ending.kind = ChildEnding::Kind::Signalled;
    ending.number = WTERMSIG(status);
  } else {
    ending.kind = ChildEnding::Kind::Exited;
    ending.number = WEXITSTATUS(status);
  }
  if (!timed_out) read_report(marks, ending);
  return ending;
}

void end_child_that_threw(std::string_view text) noexcept {
  flush_standard_streams_in_child();
  if (child_report_fd >= 0) {
    write_to_the_parent(child_report_fd, &threw_mark, 1);
    write_to_the_parent(child_report_fd, text.data(), text.size());
  }
  ::_exit(failure_exit_status);
}

}  // namespace corvane::testrun
