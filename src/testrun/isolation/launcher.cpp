#include "testrun/isolation/launcher.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "testrun/capture/captured_output.hpp"
#include "testrun/failures/crash_guard.hpp"
#include "testrun/failures/failure_notice.hpp"
#include "testrun/files/output_writer.hpp"
#include "testrun/isolation/protocol.hpp"

extern char** environ;

namespace corvane::testrun {
namespace {

using Clock = std::chrono::steady_clock;

std::string how_it_ended(const ProcessEnd& end, std::optional<std::chrono::seconds> timeout) {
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

// The note belongs to the first notice of the whole run, which may have been another
// child's: then it comes out of this one's texts. An output shown from its spill file
// keeps it, as the file is not rewritten.
void drop_backtrace_note(CaseFinished& result) {
  for (std::string* text :
       {result.output.held_text(), result.failure ? &result.failure->notice : nullptr}) {
    if (text == nullptr) continue;
    if (const std::size_t at = text->find(backtrace_note); at != std::string::npos) {
      text->erase(at, backtrace_note.size());
    }
  }
}

}  // namespace

CaseProcessLauncher::CaseProcessLauncher(const Isolation& isolation, std::string program_name,
                                         std::string executable)
    : isolation_(isolation),
      program_name_(std::move(program_name)),
      executable_(std::move(executable)) {
  const std::string own_prefix = std::string(isolated_case_variable) + "=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.substr(0, own_prefix.size()) != own_prefix) environment_.emplace_back(text);
  }
}

std::variant<CaseFinished, StartFailure> CaseProcessLauncher::run(const CaseDescriptor& descriptor,
                                                                  OutputHandling output) const {
  const std::string request = std::string(isolated_case_variable) + "=" +
                              encode_request({.fd = answer_descriptor,
                                              .note_given = backtrace_note_given(),
                                              .runner = static_cast<long>(::getpid()),
                                              .name = std::string(descriptor.name)});
  std::vector<char*> child_environment;
  child_environment.reserve(environment_.size() + 2);
  for (const std::string& entry : environment_)
    child_environment.push_back(const_cast<char*>(entry.c_str()));
  child_environment.push_back(const_cast<char*>(request.c_str()));
  child_environment.push_back(nullptr);
  std::string argument0 = program_name_;
  char* child_arguments[] = {argument0.data(), nullptr};

  // Captured, both streams share one channel and so keep their order, as they do in
  // a case's buffer in-process; otherwise each is passed on to the runner's own.
  std::shared_ptr<CapturedOutput> captured;
  if (output.capture) captured = std::make_shared<CapturedOutput>(output.spill);
  const CaseThreadMark running(descriptor, captured.get());
  const Clock::time_point started = Clock::now();
  auto ran = run_case_process(
      {.executable = executable_.c_str(),
       .arguments = child_arguments,
       .environment = child_environment.data(),
       .channels = output.capture ? StreamChannels::Shared : StreamChannels::Separate,
       .timeout = isolation_.timeout},
      [&](int stream, std::string_view bytes) {
        if (!captured) {
          write_all(stream, bytes);
          return;
        }
        // Past its memory the buffer moves to a file; should even that fail to
        // allocate, the bytes are lost rather than the process left unwatched.
        try {
          captured->append(bytes);
        } catch (...) {
        }
      });
  if (auto* failure = std::get_if<StartFailure>(&ran)) return std::move(*failure);
  const ProcessEnd& end = std::get<ProcessEnd>(ran);
  if (const std::optional<int> error = decode_thread_failure(end.answer); error && !end.timed_out)
    return StartFailure{"could not start the case's thread in its process", *error};

  CaseFinished result;
  result.descriptor = &descriptor;
  result.outcome = CaseOutcome::Failed;
  // The answer is sent once the case is over; how the process ends after that (a
  // leak checker's verdict at exit, say) is not the case's result.
  std::optional<CaseAnswer> answer;
  if (!end.timed_out) answer = decode_result(end.answer);
  if (answer) {
    result.outcome = answer->outcome;
    result.elapsed = answer->elapsed;
    result.failure = std::move(answer->failure);
    result.skip_reason = std::move(answer->skip_reason);
    if (captured && (result.outcome == CaseOutcome::Failed || output.keep_passed_output))
      result.output = CapturedOutput::kept(captured);
    if (answer->gave_backtrace_note && !claim_backtrace_note()) drop_backtrace_note(result);
    return result;
  }

  // A case that did not answer fails with how its process ended as its notice, after
  // what it wrote and what its process said on the way out; its declaration is the one
  // place to point at.
  result.elapsed = Clock::now() - started;
  CaseOutput shown = CapturedOutput::kept(captured);
  // The notice is what the runner says after the output: apart from the output, which
  // may be larger than memory, but told whether the output ended its line.
  std::string text;
  if (!end.answer.empty() && end.answer[0] == crash_tag) text += end.answer.substr(1);
  const char last = !text.empty() ? text.back() : shown.back();
  if (last != '\0' && last != '\n') text += '\n';
  text += '\n';
  std::string ending = how_it_ended(end, isolation_.timeout);
  text += ending;
  ending.pop_back();
  result.failure = FailureDetail::at_declaration(descriptor, ending, text);
  if (captured) {
    shown += text;
    result.output = std::move(shown);
  } else {
    write_all(output.notice_fd, text);
  }
  return result;
}

}  // namespace corvane::testrun
