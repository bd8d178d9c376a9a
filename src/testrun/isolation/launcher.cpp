// Starting, watching and reaping a case's process is done with the system's own calls:
// posix_spawn is the one way to start a program from a process full of threads
// without running any of their code (or touching their locks) in the child.

#include "testrun/isolation/launcher.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "testrun/execution/crash_guard.hpp"
#include "testrun/execution/failure_notice.hpp"
#include "testrun/isolation/protocol.hpp"
#include "testrun/support/error_text.hpp"
#include "testrun/support/output_writer.hpp"

extern char** environ;

namespace testrun {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* own_executable = "/proc/self/exe";

// Everything the child said, and how it ended.
struct ChildEnd {
  std::string answer;
  int wait_status = 0;
  bool timed_out = false;
};

class Pipe {
 public:
  Pipe() { error_ = ::pipe2(fds_, O_CLOEXEC) == 0 ? 0 : errno; }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int error() const { return error_; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_one(fds_[0]); }
  void close_write() { close_one(fds_[1]); }

 private:
  static void close_one(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
  int error_ = 0;
};

// Milliseconds poll() may wait before `deadline`; -1 without one.
int poll_timeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

// Reads the answer until the child closes its end. False when the deadline came first.
bool read_answer(int fd, const std::optional<Clock::time_point>& deadline, std::string& answer) {
  char buffer[65536];
  while (true) {
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, poll_timeout(deadline));
    if (ready < 0 && errno != EINTR) return true;  // nothing more can be read; reap the child
    if (ready == 0) {
      if (deadline && Clock::now() >= *deadline) return false;
      continue;
    }
    if (ready < 0) continue;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return true;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
}

// The child closed its pipe, so it is ending; still, one that closed it on purpose
// and kept running must not outlive its time either.
bool reap(pid_t pid, const std::optional<Clock::time_point>& deadline, int& status) {
  while (true) {
    const pid_t done = ::waitpid(pid, &status, deadline ? WNOHANG : 0);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) {
      status = 0;
      return true;
    }
    if (done == 0) {
      if (Clock::now() >= *deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

void kill_and_reap(pid_t pid, int& status) {
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string how_it_ended(const ChildEnd& end, std::optional<std::chrono::seconds> timeout) {
  if (end.timed_out) {
    return "the case timed out after " + std::to_string(timeout ? timeout->count() : 0) +
           " s; its process was killed\n";
  }
  if (WIFSIGNALED(end.wait_status)) {
    const int number = WTERMSIG(end.wait_status);
    return "the case's process was ended by signal " + std::to_string(number) + " (" +
           std::string(signal_description(number)) + ")\n";
  }
  return "the case's process exited with status " + std::to_string(WEXITSTATUS(end.wait_status)) +
         " before the case finished\n";
}

}  // namespace

CaseProcessLauncher::CaseProcessLauncher(const Isolation& isolation, std::string program_name)
    : isolation_(isolation), program_name_(std::move(program_name)) {
  const std::string own_prefix = std::string(isolated_case_variable) + "=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.substr(0, own_prefix.size()) != own_prefix) environment_.emplace_back(text);
  }
}

CaseFinished CaseProcessLauncher::run(const CaseDescriptor& descriptor,
                                      OutputHandling output) const {
  CaseFinished result;
  result.descriptor = &descriptor;
  result.outcome = CaseOutcome::Failed;
  // A case that did not answer fails with `text` as its notice, shown where its output
  // would have gone; its declaration is the one place to point at.
  const auto unanswered = [&](std::string_view message, std::string text) {
    result.failure = FailureDetail::at_declaration(descriptor, std::string(message), text);
    if (output.capture) {
      result.output = std::move(text);
    } else {
      write_all(2, text);
    }
    return result;
  };
  const auto never_ran = [&](std::string_view what, int error) {
    const std::string message =
        "error: " + std::string(what) + ": " + error_text(error) + "; the case never ran";
    return unanswered(message, message + "\n");
  };

  Pipe pipe;
  if (pipe.error() != 0)
    return never_ran("could not make a pipe for the case's process", pipe.error());
  // The child finds its end at a fixed number; dup2 there drops close-on-exec.
  const int child_fd = pipe.write_end() == 3 ? 4 : 3;
  const std::string request = std::string(isolated_case_variable) + "=" +
                              encode_request({.fd = child_fd,
                                              .output = output,
                                              .note_given = backtrace_note_given(),
                                              .name = std::string(descriptor.name)});

  std::vector<char*> child_environment;
  child_environment.reserve(environment_.size() + 2);
  for (const std::string& entry : environment_)
    child_environment.push_back(const_cast<char*>(entry.c_str()));
  child_environment.push_back(const_cast<char*>(request.c_str()));
  child_environment.push_back(nullptr);
  std::string argument0 = program_name_;
  char* child_arguments[] = {argument0.data(), nullptr};

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipe.write_end(), child_fd);
  pid_t pid = -1;
  const int spawn_error = ::posix_spawn(&pid, own_executable, &actions, nullptr, child_arguments,
                                        child_environment.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) return never_ran("could not start a process for this case", spawn_error);
  pipe.close_write();

  const Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> deadline;
  if (isolation_.timeout) deadline = started + *isolation_.timeout;
  ChildEnd end;
  if (!read_answer(pipe.read_end(), deadline, end.answer) ||
      !reap(pid, deadline, end.wait_status)) {
    end.timed_out = true;
    kill_and_reap(pid, end.wait_status);
  }

  // The answer is sent once the case is over; how the process ends after that (a
  // leak checker's verdict at exit, say) is not the case's result.
  std::optional<std::pair<CaseAnswer, std::size_t>> decoded;
  if (!end.timed_out) decoded = decode_result(end.answer);
  if (decoded) {
    CaseAnswer& answer = decoded->first;
    result.outcome = answer.outcome;
    result.elapsed = answer.elapsed;
    result.failure = std::move(answer.failure);
    result.output = end.answer.substr(decoded->second);
    // The note belongs to the first notice of the whole run, which may have been
    // another child's.
    if (answer.gave_backtrace_note && !claim_backtrace_note()) {
      for (std::string* text :
           {&result.output, result.failure ? &result.failure->notice : nullptr}) {
        if (text == nullptr) continue;
        if (const std::size_t at = text->find(backtrace_note); at != std::string::npos) {
          text->erase(at, backtrace_note.size());
        }
      }
    }
    return result;
  }

  result.elapsed = Clock::now() - started;
  std::string text;
  if (!end.answer.empty() && end.answer[0] == crash_tag) text = end.answer.substr(1);
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += '\n';
  std::string ending = how_it_ended(end, isolation_.timeout);
  text += ending;
  ending.pop_back();
  return unanswered(ending, std::move(text));
}

}  // namespace testrun
