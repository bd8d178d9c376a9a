#pragma once
// One case's process: started in a process group of its own, with channels of its own
// for its answer and its standard streams, watched until it ends, and its group ended
// with it, so that nothing the case started outlives it.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::testrun {

/// The descriptor at which a case's process finds the write end of its answer's pipe.
inline constexpr int answer_descriptor = 3;

/// How the process's standard output and error reach the runner.
enum class StreamChannels {
  Shared,    ///< one pipe for both, so the runner gets them in the order they were written
  Separate,  ///< a pipe each, so the runner can pass each on to its own stream
};

/// What to start.
struct ProcessLaunch {
  const char* executable = nullptr;
  char* const* arguments = nullptr;    ///< null-terminated
  char* const* environment = nullptr;  ///< null-terminated
  StreamChannels channels = StreamChannels::Shared;
  std::optional<std::chrono::seconds> timeout;  ///< the process is killed past it
};

/// Something a case needs could not be had (a process, a pipe, a thread): the case
/// did not run. Such resources come back as other cases end.
struct StartFailure {
  std::string what;  ///< "could not start a process for this case"
  int error = 0;     ///< the error number
};

/// How the process ended, and what it answered.
struct ProcessEnd {
  std::string answer;  ///< what it wrote on its answer's pipe before it ended
  int wait_status = 0;
  bool timed_out = false;
};

/// Receives what the process writes as it arrives: the bytes and the runner's
/// descriptor of the stream they were written to (1, or 2 for standard error with
/// `StreamChannels::Separate`).
using OutputReceiver = std::function<void(int stream, std::string_view bytes)>;

/// Starts the process with standard input from /dev/null, passes on its output, and
/// returns once its own process ended (or, past the timeout, was killed), everything
/// else in its group killed and its answer read. While it runs, its group is among the
/// running groups (processes/running_groups.hpp), so a runner told to stop can end it.
std::variant<ProcessEnd, StartFailure> run_case_process(const ProcessLaunch& launch,
                                                        const OutputReceiver& receive);

}  // namespace corvane::testrun
