// Starting, watching and ending a case's process is done with the system's own calls:
// posix_spawn is the one way to start a program from a process full of threads
// without running any of their code (or touching their locks) in the child; a process
// group is the one handle on everything that process starts; and a pidfd says that the
// process ended without reaping it, so that its id, which is its group's too, cannot
// pass to another process before the group was ended.

#include "testrun/isolation/case_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "testrun/processes/child_processes.hpp"
#include "testrun/session/run_session.hpp"

namespace corvane::testrun {
namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd, how often the process is asked whether it ended.
constexpr int exit_check_interval_ms = 5;

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A pipe whose write end goes to the child and whose read end stays here.
struct Channel {
  int stream =
      0;  // what the runner does with what it reads: 0 the answer, else an OutputReceiver's stream
  Descriptor read;
  Descriptor write;
};

// 0, or the error number.
int open_channel(Channel& channel) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  channel.read.reset(fds[0]);
  channel.write.reset(fds[1]);
  // Read without blocking, so that what is left once the process ended is taken
  // without waiting on the writers it may have left behind.
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // Above every number the child is given, so that no dup2 of the spawn overwrites
  // another end, nor leaves close-on-exec set by giving a descriptor onto itself.
  if (fds[1] <= answer_descriptor) {
    const int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, answer_descriptor + 1);
    if (moved < 0) return errno;
    channel.write.reset(moved);
  }
  return 0;
}

class SpawnActions {
 public:
  SpawnActions() {
    error_ = ::posix_spawn_file_actions_init(&actions_);
    initialised_ = error_ == 0;
  }
  ~SpawnActions() {
    if (initialised_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  void open_null_input() {
    if (error_ == 0)
      error_ = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
  }
  void give(int fd, int as) {
    if (error_ == 0) error_ = ::posix_spawn_file_actions_adddup2(&actions_, fd, as);
  }
  int error() const { return error_; }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  int error_ = 0;
  bool initialised_ = false;
};

// Its own process group, so that everything the case starts can be ended with it, and
// no signal blocked, whatever the runner's thread blocks.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    error_ = ::posix_spawnattr_init(&attributes_);
    if (error_ != 0) return;
    initialised_ = true;
    sigset_t none;
    ::sigemptyset(&none);
    error_ =
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    if (error_ == 0) error_ = ::posix_spawnattr_setpgroup(&attributes_, 0);
    if (error_ == 0) error_ = ::posix_spawnattr_setsigmask(&attributes_, &none);
  }
  ~SpawnAttributes() {
    if (initialised_) ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  int error() const { return error_; }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  int error_ = 0;
  bool initialised_ = false;
};

// -1 where the system has no pidfds; the process is then asked from time to time.
// Through syscall(), as the C library's wrapper is newer than some of its headers.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  static_cast<void>(pid);
  return -1;
#endif
}

// True once the process ended; it is left unreaped.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

void wait_for_end(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Milliseconds poll() may wait before `deadline`; -1 without one.
int poll_timeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

class Watch {
 public:
  Watch(pid_t pid, std::vector<Channel>& channels, const OutputReceiver& receive)
      : pid_(pid), pidfd_(open_pidfd(pid)), channels_(channels), receive_(receive) {}

  ProcessEnd until_the_end(const std::optional<Clock::time_point>& deadline) {
    while (!wait_for_news(deadline)) {
      if (deadline && Clock::now() >= *deadline) {
        end_.timed_out = true;
        break;
      }
    }
    // Unreaped, the process keeps its id and so its group's: the kill reaches no one else.
    ::kill(-pid_, SIGKILL);
    if (end_.timed_out) wait_for_end(pid_);
    for (Channel& channel : channels_) take_what_is_left(channel);
    RunSession* const session = RunSession::active();
    {
      // Out of the table and not yet reaped, the process would look like an orphan.
      const std::unique_lock<std::mutex> ending = hold_new_children();
      if (session != nullptr) session->groups.forget(pid_);
      end_.wait_status = reap(pid_);
    }
    // A process that ran its end took what it left with it; one that was killed left
    // its orphans here.
    if (session != nullptr && (end_.timed_out || WIFSIGNALED(end_.wait_status)))
      end_orphans(session->groups);
    return std::move(end_);
  }

 private:
  // Waits for output, the answer, the process's end or the deadline, and reads what
  // came. True once the process ended.
  bool wait_for_news(const std::optional<Clock::time_point>& deadline) {
    std::vector<pollfd> watched;
    std::vector<Channel*> readers;
    for (Channel& channel : channels_) {
      if (channel.read.get() < 0) continue;
      watched.push_back({channel.read.get(), POLLIN, 0});
      readers.push_back(&channel);
    }
    if (pidfd_.get() >= 0) watched.push_back({pidfd_.get(), POLLIN, 0});
    int timeout = poll_timeout(deadline);
    if (pidfd_.get() < 0 && (timeout < 0 || timeout > exit_check_interval_ms))
      timeout = exit_check_interval_ms;
    const int ready = ::poll(watched.data(), watched.size(), timeout);
    if (ready < 0) {
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return false;
    }
    for (std::size_t i = 0; i < readers.size(); ++i) {
      if (watched[i].revents != 0) read_some(*readers[i]);
    }
    if (pidfd_.get() < 0) return has_ended(pid_);
    return watched.back().revents != 0;
  }

  // Reads one buffer's worth; the number of bytes, or -1 once nothing more can come.
  long read_some(Channel& channel) {
    char buffer[65536];
    while (true) {
      const ssize_t got = ::read(channel.read.get(), buffer, sizeof buffer);
      if (got > 0) {
        const std::string_view bytes(buffer, static_cast<std::size_t>(got));
        if (channel.stream == 0) {
          end_.answer.append(bytes);
        } else {
          receive_(channel.stream, bytes);
        }
        return got;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return 0;
      channel.read.reset();  // every write end is closed
      return -1;
    }
  }

  // What the process wrote before it ended is in the pipe, which holds no more than its
  // capacity; anything past that comes from processes it left behind.
  void take_what_is_left(Channel& channel) {
    if (channel.read.get() < 0) return;
    const int capacity = ::fcntl(channel.read.get(), F_GETPIPE_SZ);
    long left = capacity > 0 ? capacity : 1L << 20;
    while (left > 0) {
      const long got = read_some(channel);
      if (got <= 0) return;
      left -= got;
    }
  }

  pid_t pid_;
  Descriptor pidfd_;
  std::vector<Channel>& channels_;
  const OutputReceiver& receive_;
  ProcessEnd end_;
};

}  // namespace

std::variant<ProcessEnd, StartFailure> run_case_process(const ProcessLaunch& launch,
                                                        const OutputReceiver& receive) {
  const bool separate = launch.channels == StreamChannels::Separate;
  std::vector<Channel> channels(separate ? 3 : 2);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    channels[i].stream = static_cast<int>(i);
    if (const int error = open_channel(channels[i]); error != 0)
      return StartFailure{"could not make a pipe for the case's process", error};
  }

  SpawnActions actions;
  actions.open_null_input();
  actions.give(channels[1].write.get(), 1);
  actions.give(channels[separate ? 2 : 1].write.get(), 2);
  actions.give(channels[0].write.get(), answer_descriptor);
  const SpawnAttributes attributes;
  int error = actions.error() != 0 ? actions.error() : attributes.error();
  pid_t pid = -1;
  {
    // A stop between the spawn and the record would leave the new group running on;
    // and until it is noted, the new process would look like an orphan to end (see
    // child_processes).
    RunSession* session = RunSession::active();
    const std::unique_lock<std::mutex> starting = hold_new_children();
    std::optional<RunningGroups::SpawnWindow> window;
    if (session != nullptr) window.emplace(session->groups);
    if (error == 0) {
      error = ::posix_spawn(&pid, launch.executable, actions.get(), attributes.get(),
                            launch.arguments, launch.environment);
    }
    if (error != 0) return StartFailure{"could not start a process for this case", error};
    if (session != nullptr) session->groups.note(pid);
  }
  for (Channel& channel : channels) channel.write.reset();

  std::optional<Clock::time_point> deadline;
  if (launch.timeout) deadline = Clock::now() + *launch.timeout;
  return Watch(pid, channels, receive).until_the_end(deadline);
}

}  // namespace corvane::testrun
