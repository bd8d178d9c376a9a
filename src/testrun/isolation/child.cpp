#include "testrun/isolation/child.hpp"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "testrun/failures/crash_guard.hpp"
#include "testrun/failures/failure_notice.hpp"
#include "testrun/files/output_writer.hpp"
#include "testrun/files/report_descriptors.hpp"
#include "testrun/isolation/protocol.hpp"
#include "testrun/processes/child_processes.hpp"
#include "testrun/processes/exit_status.hpp"
#include "testrun/running/run_case.hpp"
#include "testrun/threads/platform_thread.hpp"

namespace corvane::testrun {
namespace {

int refuse_request(int fd, std::string_view why) {
  write_all(fd, std::string(1, crash_tag) + "error: " + std::string(why) + "\n");
  return failure_exit_status;
}

}  // namespace

std::optional<int> run_as_isolated_child(const CaseLookup& find, RunSession& session) {
  const char* variable = std::getenv(isolated_case_variable);
  if (variable == nullptr) return std::nullopt;
  const std::optional<CaseRequest> request = decode_request(variable);
  // Programs the case starts, this suite among them, are not children of the runner.
  ::unsetenv(isolated_case_variable);
  if (!request) {
    write_all(2, std::string("error: ") + isolated_case_variable + " is malformed\n");
    return failure_exit_status;
  }
  // A runner killed outright (SIGKILL, the OOM killer) runs no code at its end, so the
  // system ends this process with it; one that is gone already has nobody to answer.
  if (!end_with_the_runner(static_cast<pid_t>(request->runner))) return failure_exit_status;
  // What the case starts and leaves behind, in its process group or out of it, comes
  // back here when its parent ends, and is ended with the case.
  take_in_orphans();
  // Out of the way of the numbers a case puts files of its own on (3 and up, as socket
  // activation hands them out).
  int answer_fd = copy_out_of_the_way(request->fd);
  if (answer_fd >= 0) {
    ::close(request->fd);
  } else {
    answer_fd = request->fd;
    ::fcntl(answer_fd, F_SETFD, FD_CLOEXEC);
  }
  // The runner captures or passes on what this process writes as it arrives, so that
  // it has every byte however the process ends: nothing may wait in a buffer here.
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  const CaseDescriptor* const found = find(request->name);
  if (found == nullptr) return refuse_request(answer_fd, "this suite has no case of that name");
  if (request->note_given) claim_backtrace_note();

  CaseVerdict run;
  run.outcome = CaseOutcome::Failed;
  {
    // The case's notice reaches the runner on this process's standard error as it was
    // given, wherever the case points descriptor 2 meanwhile.
    const ReportDescriptors descriptors;
    const CrashGuard guard(session, 1, ReportAudience::Parent, answer_fd);
    PlatformThread thread(found->name, case_stack_size,
                          [&] { judge_case(*found, nullptr, descriptors.err(), run); });
    if (const int error = thread.start_error(); error != 0) {
      write_all(answer_fd, encode_thread_failure(error));
      return failure_exit_status;
    }
    thread.join();
  }
  end_children();
  CaseAnswer answer;
  answer.outcome = run.outcome;
  answer.gave_backtrace_note =
      !request->note_given && backtrace_note_given() && !backtraces_enabled();
  answer.elapsed = run.elapsed;
  answer.failure = std::move(run.failure);
  answer.skip_reason = std::move(run.skip_reason);
  if (write_all(answer_fd, encode_result(answer)) == 0) return 0;
  // The case closed the answer's descriptor (a daemon's close_range): the runner hears
  // why from the case's standard error, which it captures.
  write_all(2, "error: the case closed the descriptor its result goes to the runner through (" +
                   std::to_string(answer_fd) + "); the result is lost\n");
  return failure_exit_status;
}

}  // namespace corvane::testrun
