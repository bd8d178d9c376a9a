/*
 * Runs a callable in a child process and compares how the child ended, and what it wrote to
 * standard error, with what the caller asked for. The ending comes back as one record, whose kind
 * decides how its number is read and whether it can satisfy the demand. Ending and standard error
 * are judged separately, and both must hold. Otherwise the text helpers build a single message,
 * which goes to `fail` with the caller's source position.
 */
#include "testrun/death_checks.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "testrun/checks.hpp"
#include "testrun/failures/crash_report.hpp"
#include "testrun/files/call_text.hpp"
#include "testrun/running/child_check.hpp"
#include "testrun/running/child_marks.hpp"
#include "testrun/value_text.hpp"

namespace corvane::testrun {

// A text takes precedence over a predicate. With neither set, as after default construction,
// everything is accepted, empty output included.
bool ChildStderr::accepts(std::string_view written) const {
  if (text_) return written.find(*text_) != std::string_view::npos;
  return !accepts_ || accepts_(written);
}

std::string ChildStderr::demand() const {
  if (!text_) return accepts_ ? demand_ : "hold anything";
  std::string demand = "contain ";
  detail::append_quoted_text(demand, *text_);
  return demand;
}

namespace detail {
namespace {

using Kind = ChildEnding::Kind;

std::string number_text(long long number) { return std::to_string(number); }

std::string signal_text(int number) {
  return "signal " + number_text(number) + " (" + std::string(signal_description(number)) + ")";
}

// For `Dies` the number plays no part, so it never reaches the message.
std::string demand_text(DeathDemand demand) {
  switch (demand.kind) {
    case DeathDemand::Kind::Exits:
      return "exits with status " + number_text(demand.number);
    case DeathDemand::Kind::Signals:
      return "is ended by " + signal_text(demand.number);
    case DeathDemand::Kind::Dies:
      break;
  }
  return "dies";
}

// Whole seconds are shown as such: 30000 ms gives "30 s", while 1500 ms stays "1500 ms".
std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return number_text(limit.count() / 1000) + " s";
  return number_text(limit.count()) + " ms";
}

// `ending.number` is an exit status, a signal or an errno value depending on the kind, so it must
// not be read without checking the kind first.
std::string ending_text(const ChildEnding& ending, std::chrono::milliseconds limit) {
  switch (ending.kind) {
    case Kind::Exited:
      return "the child exited with status " + number_text(ending.number);
    case Kind::Signalled:
      return "the child was ended by " + signal_text(ending.number);
    case Kind::Returned:
      return "the callable returned in the child, which did not end";
    case Kind::CheckFailed:
      return "a check failed in the child (its notice is in its standard error)";
    case Kind::Threw:
      return "the callable threw in the child: " + ending.thrown;
    case Kind::TimedOut:
      return "the child was still running after " + limit_text(limit) + " and was killed";
    case Kind::NotStarted:
      return "the child could not be started: " + std::string(std::strerror(ending.number));
    case Kind::Lost:
      break;
  }
  return "the child's ending is unknown: a wait elsewhere in this process reaped it";
}

// Only `Exited` and `Signalled` can meet a demand; a return, a throw, a failed check or a timeout
// meets none. For `Dies`, status 1 passes and status 0 does not.
bool ending_meets(DeathDemand demand, const ChildEnding& ending) {
  switch (demand.kind) {
    case DeathDemand::Kind::Exits:
      return ending.kind == Kind::Exited && ending.number == demand.number;
    case DeathDemand::Kind::Signals:
      return ending.kind == Kind::Signalled && ending.number == demand.number;
    case DeathDemand::Kind::Dies:
      break;
  }
  return ending.kind == Kind::Signalled || (ending.kind == Kind::Exited && ending.number != 0);
}

// The child's standard error under the message, a line at a time, indented.
void append_written(std::string& message, const ChildEnding& ending) {
  std::string_view written = ending.err;
  // Dropped bytes count as written, so an empty text alone does not prove the child was silent.
  if (written.empty() && ending.err_dropped == 0) {
    message += "\n  the child wrote nothing to standard error";
    return;
  }
  message += "\n  the child's standard error:";
  // Only one final newline goes: "a\n\nb\n" shows as "a", an empty line without indentation, and
  // "b".
  if (written.ends_with('\n')) written.remove_suffix(1);
  while (true) {
    const std::size_t end = written.find('\n');
    const std::string_view line = written.substr(0, end);
    message += line.empty() ? "\n" : "\n    ";
    message += line;
    // Must come before the `remove_prefix`: `npos + 1` wraps to 0, which would remove nothing and
    // repeat the last line forever.
    if (end == std::string_view::npos) break;
    written.remove_prefix(end + 1);
  }
  if (ending.err_dropped > 0)
    message +=
        "\n    ... " + number_text(static_cast<long long>(ending.err_dropped)) + " more bytes";
}

// What the child runs: the callable, and what it throws told to the parent.
struct InChild {
  void (*call)(void*);
  void* callable;
};

// `CaseFailure` has to be caught before the catch-all, which would otherwise report a failed check
// as an exception of the callable.
void call_and_catch(void* in_child) {
  const auto* target = static_cast<const InChild*>(in_child);
  try {
    target->call(target->callable);
  } catch (const CaseFailure& failure) {
    // Outside a run a failing check unwinds even here; it is no throw of the callable.
    std::fputs((failure.message + "\n").c_str(), stderr);
    note_check_failed_in_child();
    end_child_that_threw("");
  } catch (...) {
    end_child_that_threw(current_exception_text());
  }
}

}  // namespace

void check_child(DeathDemand demand, void (*call)(void*), void* callable,
                 const ChildStderr& expected, ChildTime within, SourcePosition where) {
  InChild in_child{call, callable};
  const ChildEnding ending = run_in_child(&call_and_catch, &in_child, within.limit);
  // What the child printed is the case's output, as if the case had printed it.
  if (!ending.out.empty()) {
    // Replayed before the verdict, so the output appears whether the check passes or fails.
    // Writing by size keeps any null bytes.
    std::fwrite(ending.out.data(), 1, ending.out.size(), stdout);
    std::fflush(stdout);
  }
  const bool ended_as_asked = ending_meets(demand, ending);
  const bool wrote_as_asked = expected.accepts(ending.err);
  if (ended_as_asked && wrote_as_asked) return;
  std::string message = "assertion `" + demand_text(demand) + "` failed\n  ";
  message += ending_text(ending, within.limit);
  // The ending is always described, but the demand on standard error is added only when that part
  // failed, so a correct ending with the wrong text can be told apart.
  if (!wrote_as_asked) message += "\n  its standard error should " + expected.demand();
  // The check as its source file writes it, as the other checks show it.
  if (const std::string call = call_text(where.path, where.line, where.column); !call.empty())
    message += "\n  as written: " + call;
  append_written(message, ending);
  fail(message, where);
}

}  // namespace detail
}  // namespace corvane::testrun
